/*
 * Paints a rounded, tinted box with an icon at its top left and wrapped body text beside it, and
 * gives layouts its height for a given width. heightForWidth and paintEvent lay out the text the
 * same way, through textBox and layOut, so the height measured matches what is painted. Each
 * paragraph of the text is laid out on its own.
 */
#include "app/widgets/notice.h"

#include <cmath>

#include <QPainter>
#include <QTextLayout>

namespace zovra::app {
namespace {

constexpr int kPadding = 16;
constexpr int kIconSize = 24;
constexpr int kGap = 12;
constexpr qreal kRadius = 12;

// Lowers the text so that a single line sits level with the icon's middle.
qreal textOffset(const QFont& font) { return std::max<qreal>(0, (kIconSize - QFontMetricsF(font).height()) / 2); }

}  // namespace

Notice::Notice(Icon icon, ThemeColor tint, const QString& text, QWidget* parent)
    : QWidget(parent), _icon(icon), _tint(tint), _text(text) {
  setFont(textFont(TextStyle::body));
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  // With height-for-width in the policy, a layout asks heightForWidth as the width changes.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

void Notice::setLook(Icon icon, ThemeColor tint) {
  _icon = icon;
  _tint = tint;
  update();
}

void Notice::setText(const QString& text) {
  if (text == _text) return;
  _text = text;
  updateGeometry();
  update();
}

QRectF Notice::textBox(int width) const {
  // The text starts right of the icon, at 16 + 24 + 12 = 52 px, and ends 16 px before the right
  // edge. The width is kept at 1 or more so that a narrow widget still lays out.
  const qreal left = kPadding + kIconSize + kGap;
  return QRectF(left, kPadding, std::max<qreal>(1, width - left - kPadding), 0);
}

qreal Notice::layOut(QTextLayout& layout, qreal width) const {
  QTextOption option;
  // Breaks at word boundaries, or inside a word wider than the line.
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.setFont(font());
  const qreal leading = QFontMetricsF(font()).leading();
  qreal height = 0;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    // Leading goes above every line, the first included, and the returned height counts it.
    height += leading;
    line.setPosition(QPointF(0, height));
    height += line.height();
  }
  layout.endLayout();
  return height;
}

int Notice::heightForWidth(int width) const {
  // Each paragraph apart: QTextLayout draws a line break as a glyph rather than breaking there.
  qreal height = textOffset(font());
  const QRectF box = textBox(width);
  for (const QString& paragraph : _text.split(u'\n')) {
    QTextLayout layout(paragraph);
    height += layOut(layout, box.width());
  }
  // At least the icon's height, rounded up, plus padding above and below: text 30.2 px high gives
  // 31 + 32 = 63.
  return static_cast<int>(std::ceil(std::max<qreal>(height, kIconSize))) + 2 * kPadding;
}

// 360 px is only a preferred width; the layout sets the real one and asks heightForWidth again.
QSize Notice::sizeHint() const { return {360, heightForWidth(360)}; }

QSize Notice::minimumSizeHint() const { return {kPadding * 2 + kIconSize + kGap + 80, kPadding * 2 + kIconSize}; }

void Notice::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // A new width changes the wrapped height, so the layout is told to ask for it again.
  updateGeometry();
}

void Notice::paintEvent(QPaintEvent*) {
  const Theme& theme = Theme::current();
  const QColor tint = theme.*_tint;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(withAlpha(tint, 0.45), 1));
  painter.setBrush(withAlpha(tint, 0.12));
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
  // The pixmap is made at the widget's device pixel ratio, so the icon stays sharp on a
  // high-density display.
  painter.drawPixmap(kPadding, kPadding, iconPixmap(_icon, kIconSize, tint, devicePixelRatioF()));
  painter.setPen(theme.onSurface);
  const QRectF box = textBox(width());
  qreal top = box.top() + textOffset(font());
  for (const QString& paragraph : _text.split(u'\n')) {
    QTextLayout layout(paragraph);
    const qreal height = layOut(layout, box.width());
    layout.draw(&painter, QPointF(box.left(), top));
    // Paragraphs are stacked by the height layOut returned for each, the same sum heightForWidth
    // uses.
    top += height;
  }
}

}  // namespace zovra::app
