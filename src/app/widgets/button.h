#pragma once

#include <optional>

#include <QAbstractButton>
#include <QBrush>

#include "app/widgets/icons.h"
#include "app/widgets/theme.h"

namespace zovra::app {

// The application's push button, painted from the theme: filled (the main action), outlined
// or text only, with an optional leading icon. Its label is elided with "…" when the button
// is narrower than the label, and the whole label is then its tooltip (unless it was given a
// tooltip of its own). Clicks arrive through QAbstractButton::clicked.
class Button final : public QAbstractButton {
 public:
  enum class Kind { filled, outlined, text };

  Button(const QString& text, Kind kind = Kind::filled, std::optional<Icon> icon = std::nullopt,
         QWidget* parent = nullptr);

  // Colours of the theme for the background (filled) and the label and icon.
  void setColors(ThemeColor background, ThemeColor foreground);
  // A left-to-right gradient in place of the filled background.
  void setGradient(ThemeColor start, ThemeColor end);
  // 32 pixels high with smaller text, for one-line layouts; 44 otherwise.
  void setCompact(bool compact);
  void setLabelFont(const QFont& font);

  // The label as drawn, elided to the current width.
  QString shownText() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QFont labelFont() const;
  void updateCutTooltip();

  QColor background() const;
  QColor foreground() const;
  int iconSize() const { return _compact ? 16 : 20; }
  int padding() const { return _compact ? 10 : 20; }

  Kind _kind;
  std::optional<Icon> _icon;
  ThemeColor _background = &Theme::primary;
  ThemeColor _foreground = nullptr;
  ThemeColor _gradientStart = nullptr;
  ThemeColor _gradientEnd = nullptr;
  bool _compact = false;
  bool _hovered = false;
  bool _cutTooltip = false;
  std::optional<QFont> _font;
};

}  // namespace zovra::app
