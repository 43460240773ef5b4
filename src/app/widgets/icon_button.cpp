#include "app/widgets/icon_button.h"

#include <QPainter>

namespace zovra::app {

IconButton::IconButton(Icon icon, ThemeColor color, int iconSize, QWidget* parent)
    : QAbstractButton(parent), _icon(icon), _color(color), _iconSize(iconSize) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  setFixedSize(_diameter, _diameter);
}

void IconButton::setDiameter(int diameter) {
  _diameter = diameter;
  setFixedSize(diameter, diameter);
}

void IconButton::setFilled(ThemeColor background) {
  _background = background;
  update();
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

void IconButton::paintEvent(QPaintEvent*) {
  const Theme& theme = Theme::current();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  const QRectF circle = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  if (_background) {
    painter.setBrush(theme.*_background);
    painter.drawEllipse(circle);
  }
  if (isDown() || _hovered || hasFocus()) {
    painter.setBrush(isDown() ? theme.pressed : theme.hover);
    painter.drawEllipse(circle);
  }
  QColor color = theme.*_color;
  if (!isEnabled()) color = withAlpha(color, 0.38);
  painter.setFont(iconFont(_iconSize));
  painter.setPen(color);
  painter.drawText(rect(), Qt::AlignCenter, iconGlyph(_icon));
}

}  // namespace zovra::app
