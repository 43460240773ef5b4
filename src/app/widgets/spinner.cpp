/*
 * Draws three animated progress widgets whose frames come from async::scheduler. Each one starts a
 * repeating 16 ms timer that calls update() when it is shown, ProgressBar only while it is
 * indeterminate, and cancels it when hidden. The painters read the position in the animation from
 * phase, which uses the scheduler's clock, so every redraw draws whatever the clock shows at that
 * moment. Colours are pointers to Theme members and are read from the current theme on each paint.
 */
#include "app/widgets/spinner.h"

#include <algorithm>

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace zovra::app {
namespace {

using namespace std::chrono_literals;

constexpr auto kFrame = 16ms;

// Where in its cycle an animation of `period` milliseconds stands now, 0..1.
double phase(qint64 period) {
  const qint64 now = async::scheduler().now().toMSecsSinceEpoch();
  // Example: at 2300 ms with a period of 1000 the phase is 0.3.
  return static_cast<double>(now % period) / static_cast<double>(period);
}

}  // namespace

Spinner::Spinner(int size, ThemeColor color, QWidget* parent) : QWidget(parent), _size(size), _color(color) {
  setFixedSize(size, size);
}

void Spinner::setColor(ThemeColor color) {
  _color = color;
  update();
}

void Spinner::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The timer lives only while the spinner is shown, and assigning it replaces any earlier one.
  _frames = async::scheduler().callEvery(kFrame, [this] { update(); });
}

void Spinner::hideEvent(QHideEvent* event) {
  _frames.cancel();
  QWidget::hideEvent(event);
}

void Spinner::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The stroke grows with the size but never drops below 2.5. Example: a size of 40 gives 4, a
  // size of 20 gives 2.5. The ring is inset by the stroke so the pen stays inside the widget.
  const qreal stroke = std::max(2.5, _size / 10.0);
  const QRectF ring = QRectF(rect()).adjusted(stroke, stroke, -stroke, -stroke);
  const QColor color = Theme::current().*_color;
  painter.setPen(QPen(withAlpha(color, 0.15), stroke));
  painter.drawEllipse(ring);
  QPen arc(color, stroke);
  arc.setCapStyle(Qt::RoundCap);
  painter.setPen(arc);
  // Qt angles count sixteenths of a degree and a negative start turns clockwise. Example: a phase
  // of 0.25 gives a start of -1440, that is -90 degrees, with a 100-degree arc drawn from there.
  const int start = static_cast<int>(-phase(1000) * 360.0 * 16);
  painter.drawArc(ring, start, 100 * 16);
}

ProgressBar::ProgressBar(ThemeColor color, QWidget* parent) : QWidget(parent), _color(color) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFixedHeight(sizeHint().height());
}

void ProgressBar::setValue(std::optional<double> value) {
  // Example: 1.4 becomes 1.0. A value equal to the stored one, including none twice, changes
  // nothing.
  if (value) value = std::clamp(*value, 0.0, 1.0);
  if (value == _value) return;
  _value = value;
  updateFrames();
  update();
}

void ProgressBar::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  updateFrames();
}

void ProgressBar::hideEvent(QHideEvent* event) {
  _frames.cancel();
  QWidget::hideEvent(event);
}

void ProgressBar::updateFrames() {
  // Frames run only while the bar is indeterminate and visible. The active() check keeps a running
  // timer from being restarted on every call.
  if (_value || !isVisible()) {
    _frames.cancel();
  } else if (!_frames.active()) {
    _frames = async::scheduler().callEvery(kFrame, [this] { update(); });
  }
}

void ProgressBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  const QColor color = Theme::current().*_color;
  const QRectF track(rect());
  const qreal radius = track.height() / 2;
  painter.setBrush(withAlpha(color, 0.2));
  painter.drawRoundedRect(track, radius, radius);
  QRectF filled = track;
  if (_value) {
    // A value of 0 gives an empty fill, which the width check below leaves undrawn.
    filled.setWidth(track.width() * *_value);
  } else {
    // A band of a third of the width enters at the left and leaves at the right.
    const qreal band = track.width() / 3;
    // The band's left edge moves from -band to the full width over 1.5 s, and the intersection
    // cuts off whatever lies outside the track. Example: on a 240-pixel track the band is 80 wide,
    // and at phase 0.5 it spans 80 to 160.
    filled = QRectF(-band + (track.width() + band) * phase(1500), 0, band, track.height()).intersected(track);
  }
  if (filled.width() <= 0) return;
  painter.setBrush(color);
  painter.drawRoundedRect(filled, radius, radius);
}

// Fewer than one line is raised to one.
Shimmer::Shimmer(int lines, QWidget* parent) : QWidget(parent), _lines(std::max(1, lines)) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize Shimmer::sizeHint() const { return {240, _lines * 22}; }

void Shimmer::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  _frames = async::scheduler().callEvery(kFrame, [this] { update(); });
}

void Shimmer::hideEvent(QHideEvent* event) {
  _frames.cancel();
  QWidget::hideEvent(event);
}

void Shimmer::paintEvent(QPaintEvent*) {
  const Theme& theme = Theme::current();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath bars;
  for (int line = 0; line < _lines; ++line) {
    // The last line is shorter, as a paragraph's last line is.
    const qreal share = (line == _lines - 1 && _lines > 1) ? 0.6 : 1.0;
    // Each line takes 22 pixels, a 14-pixel bar starting 3 pixels down. A single line keeps the
    // full width.
    bars.addRoundedRect(QRectF(0, line * 22 + 3, width() * share, 14), 6, 6);
  }
  painter.fillPath(bars, theme.surfaceVariant);
  const qreal band = std::max(80.0, width() * 0.35);
  // The centre runs from -band to width + band, so the band enters and leaves fully outside the
  // bars.
  const qreal centre = -band + (width() + 2 * band) * phase(1500);
  QLinearGradient sweep(centre - band / 2, 0, centre + band / 2, 0);
  // A dark theme gets a much fainter highlight than a light one.
  const QColor light = theme.dark ? withAlpha(theme.white, 0.08) : withAlpha(theme.white, 0.75);
  sweep.setColorAt(0, withAlpha(light, 0));
  sweep.setColorAt(0.5, light);
  sweep.setColorAt(1, withAlpha(light, 0));
  painter.fillPath(bars, sweep);
}

}  // namespace zovra::app
