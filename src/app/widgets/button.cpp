/*
 * Paints a push button of the filled, outlined or any other kind, with an optional icon glyph
 * before an elided label, taking its colours from the current theme at paint time. Changes to
 * compactness or font recompute geometry and the tooltip for cut text. Hover is tracked through
 * enter and leave events and drawn as a translucent layer in the foreground colour.
 */
#include "app/widgets/button.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace zovra::app {

Button::Button(const QString& text, Kind kind, std::optional<Icon> icon, QWidget* parent)
    : QAbstractButton(parent), _kind(kind), _icon(icon) {
  setText(text);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  setAttribute(Qt::WA_Hover);
}

void Button::setColors(ThemeColor background, ThemeColor foreground) {
  _background = background;
  _foreground = foreground;
  update();
}

void Button::setGradient(ThemeColor start, ThemeColor end) {
  _gradientStart = start;
  _gradientEnd = end;
  update();
}

void Button::setCompact(bool compact) {
  _compact = compact;
  updateGeometry();
  updateCutTooltip();
  update();
}

void Button::setLabelFont(const QFont& font) {
  _font = font;
  updateGeometry();
  updateCutTooltip();
  update();
}

// A font set explicitly wins; otherwise compact buttons use the caption style and the others the
// label style.
QFont Button::labelFont() const { return _font.value_or(textFont(_compact ? TextStyle::caption : TextStyle::label)); }

QColor Button::background() const { return Theme::current().*_background; }

QColor Button::foreground() const {
  const Theme& theme = Theme::current();
  if (_foreground) return theme.*_foreground;
  // Without an explicit foreground, a filled button uses onPrimary and any other kind draws in its
  // background colour, so an outlined button with a primary background gets primary text.
  return _kind == Kind::filled ? theme.onPrimary : theme.*_background;
}

QSize Button::sizeHint() const {
  const QFontMetrics metrics(labelFont());
  // A little room beyond the measured text, which elision measures more strictly.
  int width = metrics.horizontalAdvance(text()) + 2 * padding() + 4;
  if (_icon) width += iconSize() + 8;
  // Heights are fixed at 32 or 44, matching the fixed vertical size policy.
  return {width, _compact ? 32 : 44};
}

// A small minimum width lets layouts shrink the button and elide the label instead of needing the
// full text width.
QSize Button::minimumSizeHint() const { return {_compact ? 40 : 64, sizeHint().height()}; }

QString Button::shownText() const {
  const QFontMetrics metrics(labelFont());
  int room = width() - 2 * padding();
  if (_icon) room -= iconSize() + 8;
  // Negative room is clamped to zero.
  return metrics.elidedText(text(), Qt::ElideRight, std::max(0, room));
}

void Button::resizeEvent(QResizeEvent* event) {
  QAbstractButton::resizeEvent(event);
  updateCutTooltip();
}

void Button::updateCutTooltip() {
  const bool cut = shownText() != text();
  // A tooltip is added only when none is set, and _cutTooltip records that it was added here.
  if (cut && toolTip().isEmpty()) {
    setToolTip(text());
    _cutTooltip = true;
  } else if (!cut && _cutTooltip && toolTip() == text()) {
    setToolTip(QString());
    _cutTooltip = false;
  }
}

void Button::enterEvent(QEnterEvent* event) {
  _hovered = true;
  update();
  QAbstractButton::enterEvent(event);
}

void Button::leaveEvent(QEvent* event) {
  _hovered = false;
  update();
  QAbstractButton::leaveEvent(event);
}

void Button::paintEvent(QPaintEvent*) {
  const Theme& theme = Theme::current();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The half-pixel inset puts the 1 px outline on pixel centres so it is neither blurred nor
  // clipped.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const qreal radius = _compact ? 8 : 10;
  QPainterPath shape;
  shape.addRoundedRect(box, radius, radius);

  // A disabled button is drawn at 45% opacity and gets no hover or press layer.
  if (!isEnabled()) painter.setOpacity(0.45);
  if (_kind == Kind::filled) {
    if (_gradientStart && _gradientEnd) {
      QLinearGradient gradient(box.topLeft(), box.bottomRight());
      gradient.setColorAt(0, theme.*_gradientStart);
      gradient.setColorAt(1, theme.*_gradientEnd);
      painter.fillPath(shape, gradient);
    } else {
      painter.fillPath(shape, background());
    }
  } else if (_kind == Kind::outlined) {
    painter.setPen(QPen(theme.outline, 1));
    painter.drawPath(shape);
  }
  if (isEnabled() && (isDown() || _hovered)) {
    // Text on a filled button is light or dark; its own colour makes the layer visible on both.
    QColor layer = foreground();
    layer.setAlphaF(isDown() ? 0.18f : 0.09f);
    painter.fillPath(shape, layer);
  }
  if (hasFocus() && focusPolicy() != Qt::NoFocus) {
    painter.setPen(QPen(withAlpha(theme.primary, 0.8), 2));
    painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
  }

  const QFont font = labelFont();
  const QFontMetrics metrics(font);
  const QString label = shownText();
  int contentWidth = metrics.horizontalAdvance(label);
  // The 8 px gap between icon and text counts only when there is text, so an icon-only button
  // stays centred.
  if (_icon) contentWidth += iconSize() + (label.isEmpty() ? 0 : 8);
  int x = (width() - contentWidth) / 2;
  const QColor color = foreground();
  if (_icon) {
    painter.setFont(iconFont(iconSize()));
    painter.setPen(color);
    painter.drawText(QRect(x, 0, iconSize(), height()), Qt::AlignCenter, iconGlyph(*_icon));
    x += iconSize() + 8;
  }
  painter.setFont(font);
  painter.setPen(color);
  // Drawn from the centred start x, so icon and label together sit in the middle of the button.
  painter.drawText(QRect(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, label);
}

}  // namespace zovra::app
