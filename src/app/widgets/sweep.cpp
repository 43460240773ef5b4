/*
 * Paints a tinted, rounded layer across the widget it is given, with a moving highlight band. It
 * is a child of that widget, ignores the mouse and stays beneath its siblings. An event filter on
 * the parent keeps its size and its place beneath the children. A 33 ms scheduler timer, running
 * only while the layer is shown, drives the repaints, and the band's position comes from the
 * scheduler's clock.
 */
#include "app/widgets/sweep.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace zovra::app {
namespace {

using namespace std::chrono_literals;

}  // namespace

Sweep::Sweep(QWidget& over, ThemeColor base, ThemeColor highlight, qreal radius)
    : QWidget(&over), _base(base), _highlight(highlight), _radius(radius) {
  setObjectName(QStringLiteral("Sweep"));
  // Mouse events pass through to the widget underneath, so its controls keep working.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setGeometry(over.rect());
  over.installEventFilter(this);
  // Lowered beneath the children that already exist; the filter lowers it again for later ones.
  lower();
}

bool Sweep::eventFilter(QObject*, QEvent* event) {
  // The filter is installed only on the parent, so every event seen here comes from it.
  if (event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
  // Beneath every child, those added later too: over them the band washed the text out.
  if (event->type() == QEvent::ChildAdded) lower();
  return false;
}

void Sweep::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // 33 ms gives about 30 frames a second.
  _frames = async::scheduler().callEvery(33ms, [this] { update(); });
}

void Sweep::hideEvent(QHideEvent* event) {
  _frames.cancel();
  QWidget::hideEvent(event);
}

void Sweep::paintEvent(QPaintEvent*) {
  const Theme& theme = Theme::current();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()), _radius, _radius);
  painter.fillPath(shape, withAlpha(theme.*_base, theme.dark ? 0.22 : 0.16));
  const qint64 now = async::scheduler().now().toMSecsSinceEpoch();
  const double phase = static_cast<double>(now % kPeriodMs) / kPeriodMs;
  const qreal band = std::max(60.0, width() * 0.4);
  // The centre runs from -band to width + band over kPeriodMs. Example: at a width of 300 the band
  // is 120 wide, and at phase 0.5 it is centred at 150.
  const qreal centre = -band + (width() + 2 * band) * phase;
  QLinearGradient light(centre - band / 2, 0, centre + band / 2, 0);
  const QColor highlight = withAlpha(theme.*_highlight, theme.dark ? 0.12 : 0.7);
  light.setColorAt(0, withAlpha(highlight, 0));
  light.setColorAt(0.5, highlight);
  light.setColorAt(1, withAlpha(highlight, 0));
  painter.fillPath(shape, light);
}

}  // namespace zovra::app
