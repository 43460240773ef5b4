/*
 * Builds a light and a dark palette once each, and answers which one applies on each call. The
 * newest live ScopedTheme wins; otherwise the application palette's window colour decides.
 * ScopedTheme objects join a shared static list when built and leave it when destroyed. The font
 * helpers start from the application font and change only its size and weight. The hover helper
 * paints with the hover colour of whichever theme is current at paint time.
 */
#include "app/widgets/theme.h"

#include <vector>

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>

namespace zovra::app {
namespace {

// The screens' own themes, oldest first.
std::vector<const ScopedTheme*>& scopedThemes() {
  // A function-local static, made on first call. It holds non-owning pointers, and each
  // ScopedTheme removes its own entry when it is destroyed.
  static std::vector<const ScopedTheme*> scopes;
  return scopes;
}

// Takes the theme by value and returns it with the named colours added. Role colours set before
// the call are kept, so both variants end up with identical named colours.
Theme named(Theme theme) {
  theme.blue = QColor(0x1e, 0x88, 0xe5);
  theme.lightBlue = QColor(0x81, 0xd4, 0xfa);
  theme.orange = QColor(0xf5, 0x8c, 0x1a);
  theme.black = QColor(0, 0, 0);
  theme.white = QColor(0xff, 0xff, 0xff);
  theme.darkBlueStart = QColor(0x0b, 0x16, 0x33);
  theme.darkBlueEnd = QColor(0x17, 0x3a, 0x70);
  theme.blueGradientStart = QColor(0x42, 0xa5, 0xf5);
  theme.blueGradientEnd = QColor(0x15, 0x65, 0xc0);
  theme.green = QColor(0x2e, 0x9d, 0x4f);
  theme.grey = QColor(0x8e, 0x94, 0x9e);
  theme.amber = QColor(0xff, 0xb3, 0x00);
  return theme;
}

Theme makeLight() {
  Theme theme;
  theme.dark = false;
  theme.primary = QColor(0x1a, 0x62, 0xd6);
  theme.onPrimary = QColor(0xff, 0xff, 0xff);
  theme.primaryContainer = QColor(0xe3, 0xed, 0xfd);
  theme.error = QColor(0xc6, 0x28, 0x28);
  theme.onError = QColor(0xff, 0xff, 0xff);
  theme.background = QColor(0xf3, 0xf5, 0xf9);
  theme.surface = QColor(0xff, 0xff, 0xff);
  theme.surfaceVariant = QColor(0xee, 0xf1, 0xf6);
  theme.onSurface = QColor(0x1b, 0x1e, 0x24);
  theme.secondaryText = QColor(0x5f, 0x67, 0x74);
  theme.outline = QColor(0xd3, 0xd8, 0xe0);
  theme.divider = QColor(0xe3, 0xe7, 0xed);
  // Light hover and pressed layers are black at low alpha, 0x0f and 0x1f of 255, so they darken
  // what lies beneath. The dark variant uses white instead.
  theme.hover = QColor(0, 0, 0, 0x0f);
  theme.pressed = QColor(0, 0, 0, 0x1f);
  theme.scrim = QColor(0x0b, 0x10, 0x1a, 0x73);
  theme.shadow = QColor(0x10, 0x20, 0x40, 0x30);
  return named(theme);
}

Theme makeDark() {
  Theme theme;
  theme.dark = true;
  theme.primary = QColor(0x8a, 0xb4, 0xf8);
  theme.onPrimary = QColor(0x0a, 0x25, 0x52);
  theme.primaryContainer = QColor(0x1c, 0x33, 0x57);
  theme.error = QColor(0xf2, 0x8b, 0x82);
  theme.onError = QColor(0x60, 0x14, 0x10);
  theme.background = QColor(0x12, 0x14, 0x19);
  theme.surface = QColor(0x1e, 0x21, 0x28);
  theme.surfaceVariant = QColor(0x2a, 0x2e, 0x37);
  theme.onSurface = QColor(0xe4, 0xe6, 0xeb);
  theme.secondaryText = QColor(0xa6, 0xad, 0xb9);
  theme.outline = QColor(0x3d, 0x43, 0x4d);
  theme.divider = QColor(0x33, 0x37, 0x3f);
  theme.hover = QColor(0xff, 0xff, 0xff, 0x14);
  theme.pressed = QColor(0xff, 0xff, 0xff, 0x24);
  theme.scrim = QColor(0, 0, 0, 0x99);
  theme.shadow = QColor(0, 0, 0, 0x66);
  return named(theme);
}

}  // namespace

const Theme& Theme::light() {
  // Built by makeLight on the first call only. The returned reference stays valid for the rest of
  // the program.
  static const Theme theme = makeLight();
  return theme;
}

const Theme& Theme::darkTheme() {
  static const Theme theme = makeDark();
  return theme;
}

// The desktop's palette decides, unless a screen brings its own theme: a dark window colour
// means a dark desktop.
const Theme& Theme::current() {
  // back() is the newest ScopedTheme still alive. For example, if A then B are built and B is
  // destroyed, A applies again.
  if (!scopedThemes().empty()) return scopedThemes().back()->theme();
  const QColor window = QGuiApplication::palette().color(QPalette::Window);
  // lightness() runs from 0 to 255. A window colour of lightness 40 picks the dark theme; one of
  // 240 picks the light theme.
  return window.lightness() < 128 ? darkTheme() : light();
}

ScopedTheme::ScopedTheme(const Theme& theme) : _theme(theme) { scopedThemes().push_back(this); }

// Removes this entry wherever it sits in the list, so scopes may be destroyed in any order. The
// remaining entries keep their order.
ScopedTheme::~ScopedTheme() { std::erase(scopedThemes(), this); }

QFont textFont(int pixelSize, bool bold) {
  // Starts from the application font, so the family follows the desktop; only the pixel size and
  // boldness are replaced.
  QFont font = QGuiApplication::font();
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  return font;
}

QFont textFont(TextStyle style, bool bold) {
  switch (style) {
    case TextStyle::display: return textFont(36, bold);
    case TextStyle::headline: return textFont(24, bold);
    case TextStyle::title: return textFont(20, bold);
    case TextStyle::subtitle: return textFont(16, bold);
    case TextStyle::body: return textFont(14, bold);
    case TextStyle::label: {
      QFont font = textFont(14, bold);
      // A non-bold label gets Medium weight; a bold one keeps Bold, because setWeight would
      // override it.
      if (!bold) font.setWeight(QFont::Medium);
      return font;
    }
    case TextStyle::caption: return textFont(12, bold);
  }
  // Reached only for a value outside the enumerators, which falls back to the body size, 14.
  return textFont(14, bold);
}

QColor withAlpha(QColor color, double alpha) {
  // Only the alpha changes; the RGB values are kept. 0 is fully transparent and 1 fully opaque.
  color.setAlphaF(static_cast<float>(alpha));
  return color;
}

void paintHoverHighlight(QPaintDevice& widget, const QRectF& area, qreal radius) {
  // A QPainter on a widget works only inside that widget's paint event, so call this from
  // paintEvent.
  QPainter painter(&widget);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(Theme::current().hover);
  painter.drawRoundedRect(area, radius, radius);
}

}  // namespace zovra::app
