#pragma once

#include <QAbstractButton>

#include "app/widgets/icons.h"
#include "app/widgets/theme.h"

namespace zovra::app {

// A round button that is just an icon (a row's remove button), with a hover circle behind it.
// Its tooltip says what it does. Clicks arrive through QAbstractButton::clicked.
class IconButton final : public QAbstractButton {
 public:
  IconButton(Icon icon, const QString& tooltip, int size = 32, ThemeColor color = &Theme::secondaryText,
             QWidget* parent = nullptr);

  Icon icon() const { return _icon; }
  QSize sizeHint() const override { return {_size, _size}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  Icon _icon;
  int _size;
  ThemeColor _color;
  bool _hovered = false;
};

}  // namespace zovra::app
