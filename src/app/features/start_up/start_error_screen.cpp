#include "app/features/start_up/start_error_screen.h"

#include <QScrollArea>
#include <QVBoxLayout>

#include "app/widgets/button.h"
#include "app/widgets/card.h"
#include "app/widgets/icons.h"
#include "app/widgets/labels.h"
#include "app/window/restore_large_window.h"
#include "app/window/strip_window.h"
#include "async/detached.h"
#include "plugins/window_control/window_control_error.h"

namespace zovra::app {
namespace {

// The reason is read in the large window, centred on the display under the pointer: the host's
// first window and the strip have neither its size nor its place. It stops staying on top.
QCoro::Task<void> placeWindow(std::shared_ptr<plugins::WindowControlPlugin> window,
                              std::shared_ptr<plugins::DisplayInfoPlugin> displays) {
  try {
    co_await window->setAlwaysOnTop(false);
    const QSizeF size = co_await window->getSize();
    if (size != kLargeWindowSize) {
      auto restore = restoreLargeWindow(window, displays);
      co_await std::move(restore);
    }
  } catch (const plugins::WindowControlError&) {
    // Closed while this ran: there is no window left to place.
  }
}

}  // namespace

StartErrorScreen::StartErrorScreen(const QString& reason, std::function<void()> tryAgain,
                                   std::shared_ptr<plugins::WindowControlPlugin> window,
                                   std::shared_ptr<plugins::DisplayInfoPlugin> displays, QWidget* parent)
    : QWidget(parent), _window(std::move(window)), _displays(std::move(displays)) {
  setObjectName(QStringLiteral("StartErrorScreen"));
  auto* fill = new QVBoxLayout(this);
  fill->setContentsMargins(0, 0, 0, 0);
  auto* page = new Backdrop;
  fill->addWidget(page);
  auto* outer = new QVBoxLayout(page);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* card = new Card(520);
  // A long reason (the last of errors that kept coming back) is read whole by scrolling: the
  // card grows with its wrapped lines instead of cutting them at its one-line height.
  card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  outer->addWidget(scrollable(centered(card)));
  QVBoxLayout* column = card->column();
  column->addWidget(new IconBadge(Icon::error, 88, 44, &Theme::error), 0, Qt::AlignHCenter);
  auto* title = new ThemedLabel(QString::fromLatin1(kTitle), textFont(TextStyle::headline, true));
  title->setObjectName(QStringLiteral("StartErrorTitle"));
  title->setAlignment(Qt::AlignCenter);
  column->addWidget(title);
  auto* because = new ThemedLabel(reason, textFont(TextStyle::body), &Theme::secondaryText);
  because->setObjectName(QStringLiteral("StartErrorReason"));
  because->setAlignment(Qt::AlignCenter);
  because->setWordWrap(true);
  because->setTextInteractionFlags(Qt::TextSelectableByMouse);
  column->addWidget(because);
  column->addSpacing(8);
  auto* again = new Button(QStringLiteral("Try Again"), Button::Kind::filled, Icon::refresh);
  again->setObjectName(QStringLiteral("TryAgain"));
  connect(again, &Button::clicked, this, [tryAgain = std::move(tryAgain)] { tryAgain(); });
  column->addWidget(again, 0, Qt::AlignHCenter);
}

void StartErrorScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (_shown) return;
  _shown = true;
  async::startDetached(placeWindow(_window, _displays));
}

}  // namespace zovra::app
