/*
 * Builds the sign-in gate from the authentication controller's state in two layouts: a card with
 * large buttons, and a one-line compact strip. The WidgetRef made in the constructor calls the
 * size switch's rebuild, so each build reads the current state again and lays out either a spinner
 * or the two buttons. A click goes through signIn, which hands the controller to a detached
 * coroutine. The screen keeps no result of its own and sees success or failure only in a later
 * rebuild.
 */
#include "app/features/sign_in/login_screen.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/features/gate/gate_layouts.h"
#include "app/providers/auth_controller.h"
#include "app/widgets/button.h"
#include "app/widgets/card.h"
#include "app/widgets/error_in_words.h"
#include "app/widgets/icons.h"
#include "app/widgets/labels.h"
#include "app/widgets/size_switch.h"
#include "app/widgets/spinner.h"
#include "async/detached.h"

namespace zovra::app {
namespace {

// Every attempt begins with a sign-out, awaited; the sign-in itself is left running, its
// outcome arriving through the controller's state.
QCoro::Task<void> signOutThenSignIn(std::shared_ptr<AuthController> controller, bool apple) {
  // If signOut throws, the coroutine ends here and the sign-in below is never started.
  co_await controller->signOut();
  async::startDetached(apple ? controller->signInWithApple() : controller->signInWithGoogle());
}

// Shared by both layouts so the Apple button always gets the same two theme colours, black then
// white; each caller adds its own object name and click handler.
Button* appleButton(const QString& text) {
  auto* button = new Button(text, Button::Kind::filled, Icon::apple);
  button->setColors(&Theme::black, &Theme::white);
  return button;
}

}  // namespace

LoginScreen::LoginScreen(std::shared_ptr<state::Container> container, QWidget* parent)
    : QWidget(parent), _ref(new state::WidgetRef(this, std::move(container), [this] { _layouts->rebuild(); })) {
  setObjectName(QStringLiteral("LoginScreen"));
  // Both builders are handed over; which one runs at the current window size is decided by
  // gateLayouts, not here.
  _layouts = gateLayouts(*this, [this] { return buildFull(); }, [this] { return buildCompact(); });
}

void LoginScreen::signIn(bool apple) {
  async::startDetached(signOutThenSignIn(_ref->notifier(authControllerProvider), apple));
}

std::unique_ptr<QWidget> LoginScreen::buildFull() {
  // Read through watch rather than a one-off read, so a change to the controller's state leads to
  // this page being built again.
  const auto state = _ref->watch(authControllerProvider);
  auto page = std::make_unique<Backdrop>();
  auto* outer = new QVBoxLayout(page.get());
  outer->setContentsMargins(0, 0, 0, 0);
  auto* card = new Card(400);
  outer->addWidget(centered(card));
  QVBoxLayout* column = card->column();
  column->addWidget(new IconView(Icon::lockPerson, 64, &Theme::blue), 0, Qt::AlignHCenter);
  column->addSpacing(4);
  auto* title = new ThemedLabel(QStringLiteral("Welcome to Zovra"), textFont(TextStyle::headline, true));
  title->setAlignment(Qt::AlignCenter);
  column->addWidget(title);
  auto* subtitle = new ThemedLabel(QStringLiteral("Sign in to continue"), textFont(TextStyle::body), &Theme::secondaryText);
  subtitle->setAlignment(Qt::AlignCenter);
  column->addWidget(subtitle);
  column->addSpacing(20);
  // While an attempt runs, the spinner takes the place of both buttons, so no second attempt can
  // be started from this layout.
  if (state.isLoading()) {
    auto* spinner = new Spinner(36);
    spinner->setObjectName(QStringLiteral("SignInProgress"));
    column->addWidget(spinner, 0, Qt::AlignHCenter);
    column->addSpacing(52);
  } else {
    auto* google = new Button(QStringLiteral("Sign in with Google"), Button::Kind::filled, Icon::signIn);
    google->setObjectName(QStringLiteral("GoogleSignIn"));
    connect(google, &Button::clicked, this, [this] { signIn(false); });
    column->addWidget(google);
    auto* apple = appleButton(QStringLiteral("Sign in with Apple"));
    apple->setObjectName(QStringLiteral("AppleSignIn"));
    connect(apple, &Button::clicked, this, [this] { signIn(true); });
    column->addWidget(apple);
  }
  // An error shows only when no attempt is running, so starting a retry hides the previous failure
  // until the new attempt ends.
  if (state.hasError() && !state.isLoading()) {
    column->addSpacing(8);
    // errorInWords is given a phrase naming this screen as the context for the failure it
    // describes.
    auto* error = new ThemedLabel(QStringLiteral("Error: ") + errorInWords(state.error(), "the sign-in screen"),
                                  textFont(TextStyle::body), &Theme::error);
    error->setObjectName(QStringLiteral("SignInError"));
    error->setAlignment(Qt::AlignCenter);
    error->setWordWrap(true);
    column->addWidget(error);
  }
  return page;
}

std::unique_ptr<QWidget> LoginScreen::buildCompact() {
  const auto state = _ref->watch(authControllerProvider);
  auto* content = new QWidget;
  auto* line = new QHBoxLayout(content);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(8);
  // Same loading rule as the full layout, but with a smaller spinner; the two buttons below share
  // the line equally through stretch factor 1 each.
  if (state.isLoading()) {
    auto* spinner = new Spinner(24);
    spinner->setObjectName(QStringLiteral("SignInProgress"));
    line->addWidget(spinner, 0, Qt::AlignCenter);
  } else {
    auto* google = new Button(QStringLiteral("Google"), Button::Kind::filled, Icon::signIn);
    google->setObjectName(QStringLiteral("GoogleSignIn"));
    google->setCompact(true);
    connect(google, &Button::clicked, this, [this] { signIn(false); });
    auto* apple = appleButton(QStringLiteral("Apple"));
    apple->setObjectName(QStringLiteral("AppleSignIn"));
    apple->setCompact(true);
    connect(apple, &Button::clicked, this, [this] { signIn(true); });
    line->addWidget(google, 1);
    line->addWidget(apple, 1);
  }
  // The line is wrapped in the gate's compact page, whose hint text and double-tap gesture tell
  // the user how to get the large window back.
  return compactGatePage(_ref->container(), content, QStringLiteral("Drag to move, double tap to restore"),
                         RestoreGesture::doubleTap);
}

}  // namespace zovra::app
