/*
 * ThemedLabel keeps a QLabel's text colour in step with the theme by rewriting its palette
 * whenever a palette change arrives. ElidedLabel paints one line itself, cut to its width, and
 * puts the full text into a tooltip while it is cut. That tooltip goes on the label, or on the
 * nearest ancestor that receives the pointer when the label passes mouse events through.
 */
#include "app/widgets/labels.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

namespace zovra::app {

ThemedLabel::ThemedLabel(const QString& text, const QFont& font, ThemeColor color, QWidget* parent)
    : QLabel(text, parent), _color(color) {
  setFont(font);
  applyColor();
}

void ThemedLabel::setFixedColor(QColor color) {
  _fixedColor = color;
  applyColor();
}

void ThemedLabel::applyColor() {
  const QColor color = _fixedColor ? *_fixedColor : Theme::current().*_color;
  // Returns early when both roles already hold the colour, so setPalette is skipped and no further
  // palette change is sent.
  if (palette().color(QPalette::WindowText) == color && palette().color(QPalette::Text) == color) return;
  // setPalette sends a PaletteChange to this label; the flag keeps changeEvent from calling
  // applyColor again while it runs.
  _applying = true;
  QPalette shade = palette();
  shade.setColor(QPalette::WindowText, color);
  shade.setColor(QPalette::Text, color);
  // Links take the theme's primary colour, whatever colour the text has.
  shade.setColor(QPalette::Link, Theme::current().primary);
  setPalette(shade);
  _applying = false;
}

void ThemedLabel::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  // Runs after QLabel's own handling; either an application or a widget palette change can replace
  // the colours, so both re-apply them.
  if (!_applying && (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange)) {
    applyColor();
  }
}

ElidedLabel::ElidedLabel(const QString& text, const QFont& font, ThemeColor color, QWidget* parent)
    : QWidget(parent), _text(text), _color(color) {
  setFont(font);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ElidedLabel::setText(const QString& text) {
  _text = text;
  updateGeometry();
  updateTooltip();
  update();
}

void ElidedLabel::setAlignment(Qt::Alignment alignment) {
  _alignment = alignment;
  update();
}

// When the text fits the current width it comes back unchanged, which is how updateTooltip tells
// whether it was cut.
QString ElidedLabel::shownText() const { return fontMetrics().elidedText(_text, Qt::ElideRight, width()); }

QSize ElidedLabel::sizeHint() const { return {fontMetrics().horizontalAdvance(_text), fontMetrics().height()}; }

// Room for three ellipses at least, so the label does not shrink to nothing.
QSize ElidedLabel::minimumSizeHint() const { return {fontMetrics().horizontalAdvance(QStringLiteral("…")) * 3, fontMetrics().height()}; }

void ElidedLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(Theme::current().*_color);
  painter.drawText(rect(), static_cast<int>(_alignment), shownText());
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // A new width can cut or uncut the text, so the tooltip is recomputed on every resize.
  updateTooltip();
}

// The pointer passes by a widget that lets it through, and all that widget holds: the tooltip
// belongs to the widget the pointer reaches in its place.
QWidget* ElidedLabel::tooltipOwner() {
  QWidget* owner = this;
  // Walks up to the window, and each transparent widget on the way moves the owner to its parent.
  // For a transparent label in a transparent row in a list, the owner is the list.
  for (QWidget* widget = this; widget && !widget->isWindow(); widget = widget->parentWidget()) {
    if (widget->testAttribute(Qt::WA_TransparentForMouseEvents) && widget->parentWidget()) {
      owner = widget->parentWidget();
    }
  }
  return owner;
}

void ElidedLabel::updateTooltip() {
  // Empty when the whole text fits, the full text when it is cut.
  const QString whole = shownText() == _text ? QString() : _text;
  QWidget* owner = tooltipOwner();
  if (owner == this) {
    setToolTip(whole);
  } else if (!whole.isEmpty() && owner->toolTip().isEmpty()) {
    owner->setToolTip(whole);
  } else if (whole.isEmpty() && owner->toolTip() == _text) {
    owner->setToolTip(QString());
  }
}

}  // namespace zovra::app
