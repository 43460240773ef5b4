/*
 * Builds the offline screen in its two layouts and wires "Try Again" to whatever action the
 * builder supplies. routed passes an action that invalidates the connectivity provider, and
 * standAlone passes one that starts the relaunch. The constructor hands the two build methods to
 * gateLayouts, which builds whichever layout the window's height calls for. paintEvent draws the
 * gradient and the circle behind both layouts.
 */
#include "app/features/gate/no_connection_screen.h"

#include <QLinearGradient>
#include <QPainter>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/features/gate/gate_layouts.h"
#include "app/services/connectivity_provider.h"
#include "app/services/platform_plugins.h"
#include "app/widgets/button.h"
#include "app/widgets/icons.h"
#include "app/widgets/labels.h"
#include "app/window/restore_large_window.h"
#include "async/detached.h"
#include "console/console.h"

namespace zovra::app {
namespace {

// The white is a fixed colour dimmed by alpha, so that 0.7 and 0.2 give the softer explanation and
// the watermark.
ThemedLabel* whiteText(const QString& text, const QFont& font, double alpha) {
  auto* label = new ThemedLabel(text, font);
  label->setFixedColor(withAlpha(Theme::current().white, alpha));
  label->setAlignment(Qt::AlignCenter);
  return label;
}

}  // namespace

std::unique_ptr<NoConnectionScreen> NoConnectionScreen::routed(std::shared_ptr<state::Container> container) {
  auto window = container->read(windowControlProvider);
  auto displays = container->read(displayInfoProvider);
  // A fresh report of the monitor, not the one it holds: the offline flag follows it, and the
  // router leaves this page when the computer is online.
  std::weak_ptr<state::Container> weak = container;
  // The action holds only a weak pointer, so it does not keep the container alive; once the
  // container is gone, a press does nothing.
  return std::make_unique<NoConnectionScreen>(std::move(window), std::move(displays), [weak] {
    if (auto living = weak.lock()) living->invalidate(connectivityProvider);
  });
}

std::unique_ptr<NoConnectionScreen> NoConnectionScreen::standAlone(std::shared_ptr<plugins::WindowControlPlugin> window,
                                                                   std::shared_ptr<plugins::DisplayInfoPlugin> displays,
                                                                   Relaunch relaunch) {
  // The relaunch is copied into the action, and each press starts a fresh restart that nothing
  // waits on.
  return std::make_unique<NoConnectionScreen>(std::move(window), std::move(displays), [relaunch] {
    console::printLine("Restarting to check the connection again");
    async::startDetached(relaunch());
  });
}

NoConnectionScreen::NoConnectionScreen(std::shared_ptr<plugins::WindowControlPlugin> window,
                                       std::shared_ptr<plugins::DisplayInfoPlugin> displays,
                                       std::function<void()> tryAgain, QWidget* parent)
    : QWidget(parent), _window(std::move(window)), _displays(std::move(displays)), _tryAgain(std::move(tryAgain)) {
  setObjectName(QStringLiteral("NoConnectionScreen"));
  // The builders capture this, so they run only while the screen lives.
  gateLayouts(*this, [this] { return buildFull(); }, [this] { return buildCompact(); });
}

void NoConnectionScreen::paintEvent(QPaintEvent*) {
  const Theme& theme = Theme::current();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
  gradient.setColorAt(0, theme.darkBlueStart);
  gradient.setColorAt(1, theme.darkBlueEnd);
  painter.fillRect(rect(), gradient);
  // The faint circle at the top right corner.
  const qreal radius = std::min(width(), height()) * 0.42;
  const QPointF centre(width() - radius * 0.35, radius * 0.15);
  painter.setPen(QPen(withAlpha(theme.white, 0.06), 1.5));
  painter.setBrush(withAlpha(theme.lightBlue, 0.06));
  painter.drawEllipse(centre, radius, radius);
}

std::unique_ptr<QWidget> NoConnectionScreen::buildFull() {
  auto page = std::make_unique<QWidget>();
  auto* column = new QVBoxLayout(page.get());
  column->setContentsMargins(40, 24, 40, 16);
  column->setSpacing(0);
  column->addStretch(3);
  column->addWidget(new IconBadge(Icon::wifiOff, 140, 80, &Theme::lightBlue), 0, Qt::AlignHCenter);
  column->addSpacing(28);
  column->addWidget(whiteText(QStringLiteral("No Internet Connection"), textFont(28, true), 1.0));
  column->addSpacing(14);
  auto* explanation = whiteText(
      QStringLiteral("Zovra requires an active internet connection to synchronize with the cloud and provide AI "
                     "assistance."),
      textFont(TextStyle::subtitle), 0.7);
  explanation->setWordWrap(true);
  // A fixed width makes the text wrap at the same width on any window, and the stretches on both
  // sides centre it.
  explanation->setFixedWidth(460);
  auto* explanationLine = new QHBoxLayout;
  explanationLine->addStretch(1);
  explanationLine->addWidget(explanation);
  explanationLine->addStretch(1);
  column->addLayout(explanationLine);
  column->addSpacing(32);
  auto* tryAgain = new Button(QStringLiteral("Try Again"), Button::Kind::filled, Icon::refresh);
  tryAgain->setObjectName(QStringLiteral("TryAgain"));
  tryAgain->setGradient(&Theme::blueGradientStart, &Theme::blueGradientEnd);
  tryAgain->setColors(&Theme::blue, &Theme::white);
  tryAgain->setMinimumWidth(200);
  // The click runs the action the builder chose, either invalidating the monitor or relaunching.
  connect(tryAgain, &Button::clicked, this, [this] { _tryAgain(); });
  column->addWidget(tryAgain, 0, Qt::AlignHCenter);
  column->addStretch(4);
  QFont watermarkFont = textFont(TextStyle::caption, true);
  watermarkFont.setLetterSpacing(QFont::AbsoluteSpacing, 8);
  column->addWidget(whiteText(QStringLiteral("ZOVRA"), watermarkFont, 0.2));
  return page;
}

std::unique_ptr<QWidget> NoConnectionScreen::buildCompact() {
  auto* text = whiteText(QStringLiteral("No Internet Connection"), textFont(TextStyle::subtitle, true), 1.0);
  auto area = compactGateLine(_window, text, std::nullopt);
  // The window and display pointers are copied into the closure, so the double tap does not read
  // the screen's members.
  area->setOnDoubleTap([window = _window, displays = _displays] {
    async::startDetached(restoreLargeWindow(window, displays));
  });
  return area;
}

}  // namespace zovra::app
