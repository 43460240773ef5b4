#pragma once

#include <optional>

#include <QLabel>
#include <QWidget>

#include "app/widgets/theme.h"

namespace zovra::app {

// A QLabel in a text style and a colour of the theme, which follows a change between light
// and dark. Word wrap, alignment and rich text (links) are QLabel's own.
class ThemedLabel final : public QLabel {
 public:
  ThemedLabel(const QString& text, const QFont& font, ThemeColor color = &Theme::onSurface, QWidget* parent = nullptr);

  // A colour of its own, such as white at 70 % on the no-connection gradient.
  void setFixedColor(QColor color);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void applyColor();

  ThemeColor _color;
  std::optional<QColor> _fixedColor;
  bool _applying = false;
};

// One line of text cut with "…" at its end when it is wider than the label; the whole text
// is then its tooltip, or the tooltip of the widget the pointer reaches when the label lets
// the pointer through (a row that takes the clicks on its text).
class ElidedLabel final : public QWidget {
 public:
  ElidedLabel(const QString& text, const QFont& font, ThemeColor color = &Theme::onSurface, QWidget* parent = nullptr);

  void setText(const QString& text);
  const QString& text() const { return _text; }
  void setAlignment(Qt::Alignment alignment);
  // The text as drawn at the current width.
  QString shownText() const;
  QColor color() const { return Theme::current().*_color; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* tooltipOwner();
  void updateTooltip();

  QString _text;
  ThemeColor _color;
  Qt::Alignment _alignment = Qt::AlignLeft | Qt::AlignVCenter;
};

}  // namespace zovra::app
