/*
 * Shows the approval gate and keeps asking again whether the account has been approved. A
 * repeating timer, started on the first show, invalidates the user-info provider on each tick. The
 * registration link is opened through the link-opener plugin in a detached coroutine. A failure
 * comes back as text stored in _linkFailure, which the next rebuild of the full layout shows under
 * the link.
 */
#include "app/features/sign_in/pending_approval_screen.h"

#include <QPointer>
#include <QVBoxLayout>

#include "app/features/gate/gate_layouts.h"
#include "app/providers/auth_controller.h"
#include "app/providers/user_info_provider.h"
#include "app/services/platform_plugins.h"
#include "app/services/web_portal_address_provider.h"
#include "app/widgets/button.h"
#include "app/widgets/card.h"
#include "app/widgets/icons.h"
#include "app/widgets/labels.h"
#include "app/widgets/size_switch.h"
#include "async/detached.h"
#include "console/console.h"

namespace zovra::app {
namespace {

// A link that cannot be opened is said on the screen, which stays: it is no failure of the
// application worth a restart.
QCoro::Task<void> openLink(std::shared_ptr<plugins::LinkOpenerPlugin> opener, std::string address,
                           QPointer<PendingApprovalScreen> screen, std::function<void(const QString&)> report) {
  // The failure text is built before the first suspension, from the address exactly as it was
  // passed in.
  const QString failure = QStringLiteral("Could not launch ") + QString::fromStdString(address);
  bool opened = false;
  try {
    // If canOpenUrl answers false, nothing is opened and no exception is raised, yet opened stays
    // false, so the user sees the same failure text as for a thrown error.
    if (co_await opener->canOpenUrl(address)) {
      co_await opener->openUrl(address);
      opened = true;
    }
  } catch (const std::exception& error) {
    // Only the console gets the exception's own text; the screen gets the plain failure message
    // below.
    console::printLine("Could not launch the registration page: " + std::string(error.what()));
  }
  // The QPointer check matters because the screen may be destroyed while the awaits run; report
  // captures a raw this and must not be called after that.
  if (!opened && screen) report(failure);
}

}  // namespace

PendingApprovalScreen::PendingApprovalScreen(std::shared_ptr<state::Container> container, QWidget* parent)
    : QWidget(parent), _ref(new state::WidgetRef(this, std::move(container), [this] { _layouts->rebuild(); })) {
  setObjectName(QStringLiteral("PendingApprovalScreen"));
  _layouts = gateLayouts(*this, [this] { return buildFull(); }, [this] { return buildCompact(); });
}

void PendingApprovalScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A later show, after a hide or a layout switch, finds the timer still active and starts no
  // second one; there is no hide handler, so the timer keeps running while hidden.
  if (_recheck.active()) return;
  _recheck = async::scheduler().callEvery(kRecheckPeriod, [this] {
    console::printLine("checking approval status");
    // A tick only invalidates userInfoProvider; nothing here reads the result or changes the
    // screen.
    _ref->invalidate(userInfoProvider);
  });
}

QString PendingApprovalScreen::registrationAddress() const {
  // Read, not watched, so a change of the portal address does not rebuild the screen by itself.
  return QString::fromStdString(_ref->read(webPortalAddressProvider)) + QStringLiteral("/portal");
}

void PendingApprovalScreen::openRegistration() {
  // The QPointer lets the coroutine notice that the screen has been destroyed before it calls the
  // failure callback.
  async::startDetached(openLink(_ref->read(linkOpenerProvider), registrationAddress().toStdString(),
                                QPointer<PendingApprovalScreen>(this),
                                [this](const QString& text) { showLinkFailure(text); }));
}

void PendingApprovalScreen::showLinkFailure(const QString& text) {
  // The text is never cleared; every later rebuild of either layout keeps it, though only the full
  // layout shows it.
  _linkFailure = text;
  _layouts->rebuild();
}

std::unique_ptr<QWidget> PendingApprovalScreen::buildFull() {
  auto page = std::make_unique<Backdrop>();
  auto* outer = new QVBoxLayout(page.get());
  outer->setContentsMargins(0, 0, 0, 0);
  auto* card = new Card(500);
  outer->addWidget(centered(card));
  QVBoxLayout* column = card->column();
  column->addWidget(new IconView(Icon::lockClock, 80, &Theme::primary), 0, Qt::AlignHCenter);
  auto* title = new ThemedLabel(QStringLiteral("Access Pending"), textFont(TextStyle::headline, true));
  title->setAlignment(Qt::AlignCenter);
  column->addWidget(title);
  auto* waiting = new ThemedLabel(
      QStringLiteral("Your account is currently awaiting administrative approval and BAA signature."),
      textFont(TextStyle::body));
  waiting->setAlignment(Qt::AlignCenter);
  waiting->setWordWrap(true);
  column->addWidget(waiting);

  const QString address = registrationAddress();
  auto* paragraph = new ThemedLabel(QString(), textFont(TextStyle::body), &Theme::secondaryText);
  paragraph->setObjectName(QStringLiteral("RegistrationParagraph"));
  paragraph->setTextFormat(Qt::RichText);
  // The address is HTML-escaped both in the href and as the visible text. The link colour is taken
  // from the theme at build time, so a theme change shows only after the next rebuild.
  paragraph->setText(QStringLiteral("Please go to<br><a href=\"%1\" style=\"color:%2; text-decoration:none;\">%3</a>"
                                    "<br>to complete your registration.")
                         .arg(address.toHtmlEscaped(), Theme::current().primary.name(), address.toHtmlEscaped()));
  paragraph->setAlignment(Qt::AlignCenter);
  paragraph->setWordWrap(true);
  paragraph->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  // The URL of the activated link is ignored; the handler always opens registrationAddress again.
  connect(paragraph, &QLabel::linkActivated, this, [this] { openRegistration(); });
  column->addWidget(paragraph);
  if (!_linkFailure.isEmpty()) {
    auto* failure = new ThemedLabel(_linkFailure, textFont(TextStyle::caption), &Theme::error);
    failure->setObjectName(QStringLiteral("LinkFailure"));
    failure->setAlignment(Qt::AlignCenter);
    failure->setWordWrap(true);
    column->addWidget(failure);
  }
  column->addSpacing(4);
  column->addWidget(divider());
  auto* signOut = new Button(QStringLiteral("Sign Out"), Button::Kind::text, Icon::signOut);
  signOut->setObjectName(QStringLiteral("SignOut"));
  signOut->setColors(&Theme::error, &Theme::error);
  connect(signOut, &Button::clicked, this,
          [this] { async::startDetached(_ref->notifier(authControllerProvider)->signOut()); });
  column->addWidget(signOut, 0, Qt::AlignHCenter);
  return page;
}

std::unique_ptr<QWidget> PendingApprovalScreen::buildCompact() {
  // The compact layout is only a short label: no link, no failure text and no sign-out button.
  return compactGatePage(_ref->container(), compactGateText(QStringLiteral("Pending Approval")),
                         QStringLiteral("Drag to move, tap to restore"), RestoreGesture::tap);
}

}  // namespace zovra::app
