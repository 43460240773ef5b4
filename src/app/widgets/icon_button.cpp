/*
 * Paints a fixed-size round button as one glyph of the icon font, with a filled circle behind it
 * while it is pressed, hovered or focused. Hover comes from the enter and leave events, which set
 * a flag and repaint.
 */
#include "app/widgets/icon_button.h"

#include <QPainter>

namespace zovra::app {

IconButton::IconButton(Icon icon, const QString& tooltip, int size, ThemeColor color, QWidget* parent)
    : QAbstractButton(parent), _icon(icon), _size(size), _color(color) {
  setToolTip(tooltip);
  setAccessibleName(tooltip);
  setCursor(Qt::PointingHandCursor);
  // With tab focus only, a click leaves the focus where it was, while Tab still reaches the button
  // and lights its circle.
  setFocusPolicy(Qt::TabFocus);
  setFixedSize(size, size);
}

void IconButton::paintEvent(QPaintEvent*) {
  const Theme& theme = Theme::current();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (isEnabled() && (isDown() || _hovered || hasFocus())) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(isDown() ? theme.pressed : theme.hover);
    painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
  }
  if (!isEnabled()) painter.setOpacity(0.45);
  // The glyph is five eighths of the button: the default 32 px gives a 20 px glyph.
  const int glyph = _size * 5 / 8;
  painter.setFont(iconFont(glyph));
  // The member pointer reads the chosen colour from the current theme at each paint, so a
  // light/dark change shows at the next repaint.
  painter.setPen(theme.*_color);
  painter.drawText(rect(), Qt::AlignCenter, iconGlyph(_icon));
}

void IconButton::enterEvent(QEnterEvent* event) {
  _hovered = true;
  update();
  QAbstractButton::enterEvent(event);
}

void IconButton::leaveEvent(QEvent* event) {
  _hovered = false;
  update();
  QAbstractButton::leaveEvent(event);
}

}  // namespace zovra::app
