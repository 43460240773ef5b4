/*
 * A checkable button that draws itself from Theme::current() on every paint, so a switch between
 * light and dark shows at the next repaint. Its size is fixed at 52 x 32, and all of its rectangle
 * counts as a hit.
 */
#include "app/widgets/toggle_switch.h"

#include <QPainter>

#include "app/widgets/theme.h"

namespace zovra::app {

ToggleSwitch::ToggleSwitch(QWidget* parent) : QAbstractButton(parent) {
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  // The drawing below assumes this fixed 52 x 32 size.
  setFixedSize(sizeHint());
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
  const Theme& theme = Theme::current();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // When disabled, every part is drawn at 45% opacity.
  if (!isEnabled()) painter.setOpacity(0.45);
  const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
  // At 32 pixels high the track is 30 high, so the radius is 15.
  const qreal radius = track.height() / 2;
  if (isChecked()) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme.primary);
  } else {
    painter.setPen(QPen(theme.secondaryText, 2));
    painter.setBrush(theme.surfaceVariant);
  }
  // Inset by one more pixel so the 2-pixel outline of the off state stays inside the track.
  painter.drawRoundedRect(track.adjusted(1, 1, -1, -1), radius - 1, radius - 1);

  const qreal thumb = isChecked() ? 22 : 15;
  // The thumb's centre sits one radius from the track's end. On a 52-wide widget the track spans x
  // 1 to 51, so the on centre is 51 - 15 = 36 and the off centre is 16.
  const qreal centreX = isChecked() ? track.right() - radius : track.left() + radius;
  const QRectF knob(centreX - thumb / 2, track.center().y() - thumb / 2, thumb, thumb);
  painter.setPen(Qt::NoPen);
  painter.setBrush(isChecked() ? theme.onPrimary : theme.secondaryText);
  painter.drawEllipse(knob);
  // The focus ring is drawn over the track's outer edge, after the thumb.
  if (hasFocus()) {
    painter.setPen(QPen(withAlpha(theme.primary, 0.5), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(track, radius, radius);
  }
}

}  // namespace zovra::app
