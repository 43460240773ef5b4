/*
 * Draws and drives a horizontal slider for the silence threshold, replacing QSlider's own painting
 * and left-button handling. track() fixes the line's geometry, and xOf and valueAt convert between
 * a value and an x position on it; painting and mouse events both go through them. A press sets
 * the slider down and moves the thumb, moves while down follow the pointer, and release ends the
 * drag, with the value label drawn only while down.
 */
#include "app/features/settings/threshold_slider.h"

#include <algorithm>
#include <cmath>

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>

#include "app/features/settings/settings_rules.h"
#include "app/widgets/theme.h"

namespace zovra::app {
namespace {

constexpr qreal kThumbRadius = 9;
constexpr qreal kTrackY = 38;  // the room above holds the value label

}  // namespace

ThresholdSlider::ThresholdSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
  setObjectName(QStringLiteral("ThresholdSlider"));
  setRange(kThresholdMinimum, kThresholdMaximum);
  setSingleStep(1);
  setPageStep(5);
  // With the size fixed at 300 x 52, the track spans 300 - 22 = 278 px, about 6.95 px for each 1
  // dB step.
  setFixedSize(sizeHint());
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
}

void ThresholdSlider::showValue(double decibels) {
  // The blocker holds back valueChanged for this set; the value is clamped and then rounded, so
  // -55.2 shows as -50 and -29.6 as -30.
  const QSignalBlocker quiet(this);
  setValue(static_cast<int>(std::lround(std::clamp<double>(decibels, kThresholdMinimum, kThresholdMaximum))));
  update();
}

qreal ThresholdSlider::trackCentre() const { return kTrackY; }

QRectF ThresholdSlider::track() const {
  // Inset by the thumb radius plus 2 on each side so a thumb at either end stays inside the
  // widget; the line is 4 px tall, centred on kTrackY.
  return {kThumbRadius + 2, kTrackY - 2, width() - 2 * (kThumbRadius + 2), 4};
}

qreal ThresholdSlider::xOf(int value) const {
  const QRectF line = track();
  return line.left() + line.width() * (value - minimum()) / qreal(maximum() - minimum());
}

int ThresholdSlider::valueAt(qreal x) const {
  const QRectF line = track();
  // Points beyond either end clamp to it; on the 278 px track, x = 150 gives share (150 - 11) /
  // 278 = 0.5 and value -50 + 20 = -30.
  const qreal share = std::clamp((x - line.left()) / line.width(), 0.0, 1.0);
  return minimum() + static_cast<int>(std::lround(share * (maximum() - minimum())));
}

void ThresholdSlider::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QSlider::mousePressEvent(event);
  setSliderDown(true);
  // The thumb jumps to the pressed point rather than stepping toward it.
  setValue(valueAt(event->position().x()));
  update();
  event->accept();
}

void ThresholdSlider::mouseMoveEvent(QMouseEvent* event) {
  if (!isSliderDown()) return QSlider::mouseMoveEvent(event);
  setValue(valueAt(event->position().x()));
  event->accept();
}

void ThresholdSlider::mouseReleaseEvent(QMouseEvent* event) {
  if (!isSliderDown()) return QSlider::mouseReleaseEvent(event);
  setSliderDown(false);
  update();
  event->accept();
}

void ThresholdSlider::paintEvent(QPaintEvent*) {
  const Theme& theme = Theme::current();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF line = track();
  const qreal thumb = xOf(value());
  painter.setPen(Qt::NoPen);
  painter.setBrush(withAlpha(theme.primary, 0.24));
  painter.drawRoundedRect(line, 2, 2);
  painter.setBrush(theme.primary);
  painter.drawRoundedRect(QRectF(line.left(), line.top(), thumb - line.left(), line.height()), 2, 2);
  // The 40 steps, as faint ticks on the track.
  painter.setBrush(withAlpha(theme.onPrimary, 0.55));
  for (int step = minimum(); step <= maximum(); ++step) {
    painter.drawEllipse(QPointF(xOf(step), kTrackY), 0.8, 0.8);
  }
  if (hasFocus()) {
    painter.setBrush(withAlpha(theme.primary, 0.16));
    painter.drawEllipse(QPointF(thumb, kTrackY), kThumbRadius + 6, kThumbRadius + 6);
  }
  painter.setBrush(theme.primary);
  painter.drawEllipse(QPointF(thumb, kTrackY), kThumbRadius, kThumbRadius);
  if (!isSliderDown()) return;
  // The value label above the thumb while dragging.
  const QString text = decibelText(value());
  painter.setFont(textFont(12, true));
  const qreal labelWidth = painter.fontMetrics().horizontalAdvance(text) + 14;
  // Keeps the label inside the widget when the thumb is near either end.
  const qreal left = std::clamp(thumb - labelWidth / 2, 0.0, width() - labelWidth);
  const QRectF label(left, 0, labelWidth, 22);
  painter.setBrush(theme.primary);
  painter.drawRoundedRect(label, 11, 11);
  painter.setPen(theme.onPrimary);
  painter.drawText(label, Qt::AlignCenter, text);
}

}  // namespace zovra::app
