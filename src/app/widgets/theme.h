#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>

class QPaintDevice;

class QWidget;

namespace zovra::app {

// The text styles the screens use, by role; sizes are logical pixels.
enum class TextStyle {
  display,   // 36, the onboarding welcome
  headline,  // 24, a screen's title
  title,     // 20, a section's title
  subtitle,  // 16, a row's title
  body,      // 14, running text
  label,     // 14 medium, buttons and chips
  caption,   // 12, hints and secondary lines
};

// The application's palette, light or dark after the desktop's own palette. Screens take
// every colour from here (no screen writes a colour literal), so that both variants hold.
struct Theme {
  bool dark = false;

  // Roles.
  QColor primary;          // actions, links, icons that carry meaning
  QColor onPrimary;        // text and icons on primary
  QColor primaryContainer; // tinted backgrounds behind primary content
  QColor error;            // failures, destructive actions
  QColor onError;
  QColor background;       // behind everything
  QColor surface;          // cards, dialogs, menus
  QColor surfaceVariant;   // inputs, hovered rows, key legends
  QColor onSurface;        // main text
  QColor secondaryText;    // the grey second line
  QColor outline;          // the light grey border of boxes and fields
  QColor divider;
  QColor hover;            // translucent layer over a hovered control
  QColor pressed;          // translucent layer over a pressed control
  QColor scrim;            // behind a dialog
  QColor shadow;

  // Named colours that the screens call by name; the same in both variants.
  QColor blue;
  QColor lightBlue;
  QColor orange;           // waiting
  QColor black;
  QColor white;
  QColor darkBlueStart;    // the no-connection screen's gradient, top left ...
  QColor darkBlueEnd;      // ... to bottom right
  QColor blueGradientStart;
  QColor blueGradientEnd;
  QColor green;            // the recording keeps sound; a completed patient
  QColor grey;             // the recording drops silence; the filter not chosen
  QColor amber;            // warnings that are not failures

  // The theme that matches the application's current palette.
  static const Theme& current();
  static const Theme& light();
  static const Theme& darkTheme();
};

// While it lives, Theme::current() is `theme` whatever the desktop's palette: for a screen
// that is the whole application and brings a theme of its own. Build it before the widgets
// it should colour. When several live, the newest holds, whichever order they go in.
class ScopedTheme {
 public:
  explicit ScopedTheme(const Theme& theme);
  ~ScopedTheme();
  ScopedTheme(const ScopedTheme&) = delete;
  ScopedTheme& operator=(const ScopedTheme&) = delete;

  const Theme& theme() const { return _theme; }

 private:
  const Theme& _theme;
};

// A colour of the theme by member, so that a widget can pick its colour once and follow a
// change between light and dark: `&Theme::primary`.
using ThemeColor = QColor Theme::*;

// The font of a style, optionally bold.
QFont textFont(TextStyle style, bool bold = false);
// A font of the given pixel size, for the few texts whose size is fixed on their own.
QFont textFont(int pixelSize, bool bold = false);

// `color` with its alpha replaced, 0..1.
QColor withAlpha(QColor color, double alpha);

// Paints the theme's hover tint as a rounded rectangle over `area` of `widget`.
void paintHoverHighlight(QPaintDevice& widget, const QRectF& area, qreal radius);

}  // namespace zovra::app
