#pragma once

#include <QAbstractButton>

#include "app/widgets/icons.h"
#include "app/widgets/theme.h"

namespace zovra::app {

// An icon alone as a button: a round highlight under the pointer and while pressed, a hand
// pointer, and the icon in a colour of the theme. Clicks arrive through clicked.
class IconButton final : public QAbstractButton {
 public:
  IconButton(Icon icon, ThemeColor color, int iconSize = 20, QWidget* parent = nullptr);

  // The circle's diameter; 32 unless set.
  void setDiameter(int diameter);
  // A filled circle behind the icon (the viewer's close button over a picture).
  void setFilled(ThemeColor background);
  Icon icon() const { return _icon; }

  QSize sizeHint() const override { return {_diameter, _diameter}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  Icon _icon;
  ThemeColor _color;
  ThemeColor _background = nullptr;
  int _iconSize;
  int _diameter = 32;
  bool _hovered = false;
};

}  // namespace zovra::app
