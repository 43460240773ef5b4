#pragma once

#include <functional>
#include <optional>

#include <QMargins>
#include <QString>
#include <QWidget>

#include "app/widgets/theme.h"

namespace zovra::app {

class ThemedLabel;

// The settings dialog's list row: a leading view beside its title (and the subtitle below
// it), and a trailing view at the far end of the line while both fit, moved onto a line of its
// own, at the left, when they do not. It takes the full width. Only with a primary or a
// secondary click action is it clickable, with a highlight clipped to its corner radius; the
// controls inside it keep their own clicks.
class WrapListTile final : public QWidget {
 public:
  struct Options {
    QWidget* leading = nullptr;
    QString title;
    std::optional<QString> subtitle;
    QWidget* trailing = nullptr;
    std::function<void()> onPrimaryClick;
    std::function<void()> onSecondaryClick;
    QMargins padding{16, 8, 16, 8};
    qreal radius = 12;
    // The title's look; the theme's body text at 15 points, medium weight, by default.
    std::optional<QFont> titleFont;
    ThemeColor titleColor = &Theme::onSurface;
  };

  explicit WrapListTile(Options options, QWidget* parent = nullptr);

  bool clickable() const { return _options.onPrimaryClick || _options.onSecondaryClick; }
  // Whether the trailing view sits on a line of its own at the current width.
  bool trailingWrapped() const { return _wrapped; }
  ThemedLabel* titleLabel() const { return _title; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  // Places the views for `width` (only measures unless `apply`); gives the height taken.
  int arrange(int width, bool apply);
  int naturalTextWidth() const;

  Options _options;
  ThemedLabel* _title;
  ThemedLabel* _subtitle = nullptr;
  bool _wrapped = false;
  bool _hovered = false;
  Qt::MouseButton _pressed = Qt::NoButton;
};

}  // namespace zovra::app
