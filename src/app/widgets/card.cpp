/*
 * Paints the application's raised and flat surfaces and builds small layout helpers around them.
 * Card sets its column margins so that its content clears the shadow that paintRaisedSurface draws
 * inside the same rectangle. Backdrop and Panel look up their colour in the current theme through
 * a member pointer each time they paint, so a theme change shows at their next repaint. centered,
 * scrollable and divider each return a new widget without a parent for the caller to place.
 */
#include "app/widgets/card.h"

#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>

namespace zovra::app {
namespace {

constexpr int kShadow = 12;  // room around the card for its shadow
constexpr qreal kRadius = 16;

}  // namespace

Card::Card(int maximumWidth, QWidget* parent) : QFrame(parent), _column(new QVBoxLayout(this)) {
  setMaximumWidth(maximumWidth);
  // Not capped at its size hint: that height is worked out without wrapping text at the card's
  // real width, and a card held to it would cut its last lines off.
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  // These margins follow the body inset in paintRaisedSurface, which with a shadow of 12 is 12 at
  // each side, 6 above and 18 below. Adding 32 to each gives left 44, top 38, right 44 and bottom
  // 50, so the content sits 32 inside the visible surface on every side.
  _column->setContentsMargins(32 + kShadow, 32 + kShadow / 2, 32 + kShadow, 32 + kShadow + kShadow / 2);
  _column->setSpacing(12);
}

void paintRaisedSurface(QPainter& painter, const QRect& area, const RaisedLook& look) {
  const Theme& theme = Theme::current();
  painter.setRenderHint(QPainter::Antialiasing);
  const int shadow = look.shadow;
  // Shrinks the area by the full shadow at the sides, half of it above and one and a half below,
  // so the shadow has room to fall mostly downward.
  const QRectF body = QRectF(area).adjusted(shadow, shadow / 2.0, -shadow, -shadow * 1.5);
  // Draws the widest layer first, 2 pixels apart, so the narrower and darker layers land on top.
  // With a shadow of 12 the steps are 12, 10, 8, 6, 4 and 2, which makes six layers; with a shadow
  // of 0 or less no layer is drawn.
  for (int step = shadow; step > 0; step -= 2) {
    QColor shade = theme.shadow;
    // Opacity grows as the layer narrows, scaled by (shadow - step + 2) / shadow. With a shadow of
    // 12 the outermost layer gets 2/12 and the innermost 12/12 of the theme shadow's alpha times
    // look.shade.
    shade.setAlphaF(theme.shadow.alphaF() * look.shade * static_cast<float>(shadow - step + 2) / shadow);
    painter.setPen(Qt::NoPen);
    painter.setBrush(shade);
    // Each layer reaches step/2 sideways, step/4 upward and a full step downward. Its corner
    // radius grows with it, so the corners stay concentric with the body.
    painter.drawRoundedRect(body.adjusted(-step / 2.0, -step / 4.0, step / 2.0, step), look.radius + step / 2.0,
                            look.radius + step / 2.0);
  }
  painter.setBrush(theme.surface);
  // The dark theme draws the outline at full strength; the light theme fades it by look.outline.
  painter.setPen(QPen(theme.dark ? theme.outline : withAlpha(theme.outline, look.outline), 1));
  painter.drawRoundedRect(body, look.radius, look.radius);
}

void Card::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintRaisedSurface(painter, rect(), {.radius = kRadius, .shadow = kShadow, .shade = 0.22f, .outline = 0.6});
}

Backdrop::Backdrop(ThemeColor color, QWidget* parent) : QWidget(parent), _color(color) {}

void Backdrop::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Resolves the member pointer against the current theme on each paint.
  painter.fillRect(rect(), Theme::current().*_color);
}

Panel::Panel(ThemeColor color, QWidget* parent) : QWidget(parent), _color(color) {}

void Panel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(Theme::current().*_color);
  painter.drawRoundedRect(QRectF(rect()), 12, 12);
}

QWidget* centered(QWidget* content) {
  auto* holder = new QWidget;
  auto* rows = new QVBoxLayout(holder);
  rows->setContentsMargins(24, 24, 24, 24);
  rows->addStretch(1);
  auto* line = new QHBoxLayout;
  line->addStretch(1);
  // The content gets a stretch of 100 against 1 on each side, so it takes nearly all the width up
  // to its maximum, and the side stretches centre it. The stretches above and below the row centre
  // it vertically.
  line->addWidget(content, 100);
  line->addStretch(1);
  rows->addLayout(line);
  rows->addStretch(1);
  return holder;
}

QScrollArea* scrollable(QWidget* content) {
  auto* area = new QScrollArea;
  area->setWidget(content);
  // Makes the content follow the viewport's width, which is why the horizontal bar is always off.
  area->setWidgetResizable(true);
  area->setFrameShape(QFrame::NoFrame);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Neither the viewport nor the content fills its background, so whatever lies behind the area
  // shows through.
  area->viewport()->setAutoFillBackground(false);
  content->setAutoFillBackground(false);
  const Theme& theme = Theme::current();
  // The handle colour is taken from the theme once, when the area is built. It is written as
  // #AARRGGBB so its 45% alpha survives. Setting the add-line and sub-line height to 0 removes the
  // arrow buttons.
  area->verticalScrollBar()->setStyleSheet(
      QStringLiteral("QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }"
                     "QScrollBar::handle:vertical { background: %1; border-radius: 3px; min-height: 32px; }"
                     "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }"
                     "QScrollBar::add-page, QScrollBar::sub-page { background: none; }")
          .arg(withAlpha(theme.secondaryText, 0.45).name(QColor::HexArgb)));
  return area;
}

QWidget* divider() {
  auto* line = new Backdrop(&Theme::divider);
  line->setFixedHeight(1);
  line->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  return line;
}

}  // namespace zovra::app
