/*
 * Paints the theme's surface colour across the band and, under it, a strip kShadow pixels high
 * that fades from the theme's shadow colour to fully transparent.
 */
#include "app/features/main_frame/header_band.h"

#include <QLinearGradient>
#include <QPainter>

#include "app/widgets/theme.h"

namespace zovra::app {

HeaderBand::HeaderBand(QWidget* parent) : QWidget(parent) {
  setFixedHeight(kHeight + kShadow);
  // The bottom margin keeps anything laid out inside the band off the shadow strip.
  setContentsMargins(0, 0, 0, kShadow);
}

void HeaderBand::paintEvent(QPaintEvent*) {
  const Theme& theme = Theme::current();
  QPainter painter(this);
  const QRect band(0, 0, width(), kHeight);
  painter.fillRect(band, theme.surface);
  QLinearGradient shadow(0, kHeight, 0, kHeight + kShadow);
  shadow.setColorAt(0, theme.shadow);
  shadow.setColorAt(1, withAlpha(theme.shadow, 0));
  painter.fillRect(QRect(0, kHeight, width(), kShadow), shadow);
}

}  // namespace zovra::app
