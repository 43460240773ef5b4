/*
 * Draws a level meter as a centred row of rounded bars over a rounded, clipping background.
 * setLevel starts an ease from the level now shown toward the new target and starts a frame timer
 * if none runs. step advances an ease-out curve each 16 ms frame and cancels the timer at the end.
 * paintEvent turns the shown level into bar heights; hiding stops the animation and jumps to the
 * target.
 */
#include "app/widgets/amplitude_bars.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <QPainter>
#include <QPainterPath>

namespace zovra::app {
namespace {

constexpr std::chrono::milliseconds kFrame{16};
constexpr qreal kBarWidth = 3;
constexpr qreal kGap = 3;

}  // namespace

AmplitudeBars::AmplitudeBars(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void AmplitudeBars::setLevel(double level) {
  _from = _shown;
  _target = std::clamp(level, 0.0, 1.0);
  _elapsedMs = 0;
  ++_beat;
  // A new level while frames run only restarts the ease from the shown value, so a second timer is
  // never started.
  if (!_frames.active()) _frames = async::scheduler().callEvery(kFrame, [this] { step(); });
}

void AmplitudeBars::setBackground(ThemeColor color) {
  _background = color;
  update();
}

void AmplitudeBars::setCornerRadius(qreal radius) {
  _radius = radius;
  update();
}

void AmplitudeBars::step() {
  _elapsedMs += static_cast<int>(kFrame.count());
  const double progress = std::min(1.0, static_cast<double>(_elapsedMs) / static_cast<double>(kEase.count()));
  // Quadratic ease-out: at 48 of 120 ms, progress 0.4 gives 1 - 0.6 * 0.6 = 0.64 of the way.
  const double eased = 1.0 - (1.0 - progress) * (1.0 - progress);
  _shown = _from + (_target - _from) * eased;
  update();
  if (progress >= 1.0) _frames.cancel();
}

void AmplitudeBars::hideEvent(QHideEvent* event) {
  _frames.cancel();
  _shown = _target;
  QWidget::hideEvent(event);
}

void AmplitudeBars::paintEvent(QPaintEvent*) {
  const Theme& theme = Theme::current();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()), _radius, _radius);
  painter.setClipPath(shape);
  painter.fillRect(rect(), theme.*_background);

  // As many bars as fit within 4 px margins, kept between 3 and 48: a 200 px wide widget gives
  // (200 - 8) / 6 = 32 bars.
  const int count = std::clamp(static_cast<int>((width() - 8) / (kBarWidth + kGap)), 3, 48);
  const qreal span = count * kBarWidth + (count - 1) * kGap;
  const qreal left = (width() - span) / 2.0;
  const qreal tallest = height() * 0.7;
  // A bar is never shorter than its width, so at silence it stays a round dot, unless the widget
  // is too low for that.
  const qreal shortest = std::min<qreal>(kBarWidth, tallest);
  painter.setPen(Qt::NoPen);
  painter.setBrush(withAlpha(theme.white, 0.95));
  for (int index = 0; index < count; ++index) {
    // Tallest in the middle, each bar moving a little on its own with every new level.
    const double fromMiddle = (index - (count - 1) / 2.0) / std::max(1.0, count / 2.0);
    const double shape = 0.45 + 0.55 * std::cos(fromMiddle * std::numbers::pi / 2.0);
    // _beat changes with each setLevel, shifting every bar's phase.
    const double wobble = 0.75 + 0.25 * std::sin(index * 1.7 + _beat * 0.9);
    const qreal barHeight = shortest + (tallest - shortest) * std::clamp(_shown * shape * wobble, 0.0, 1.0);
    const QRectF bar(left + index * (kBarWidth + kGap), (height() - barHeight) / 2.0, kBarWidth, barHeight);
    painter.drawRoundedRect(bar, kBarWidth / 2.0, kBarWidth / 2.0);
  }
}

}  // namespace zovra::app
