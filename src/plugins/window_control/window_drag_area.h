#pragma once

#include <memory>

#include <QObject>
#include <QPoint>

#include "plugins/window_control/window_control_plugin.h"

class QWidget;

namespace zovra::plugins {

// Turns a widget into a handle for the window: pressing the left button anywhere in it that
// no child control takes and dragging moves the window. Optionally a double click maximises
// the window, or restores it when it is maximised. Lives as long as the widget.
class WindowDragArea final : public QObject {
 public:
  enum class DoubleClick { nothing, toggleMaximize };

  static WindowDragArea* attach(QWidget& area, std::shared_ptr<WindowControlPlugin> window,
                                DoubleClick doubleClick = DoubleClick::nothing);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  WindowDragArea(QWidget& area, std::shared_ptr<WindowControlPlugin> window, DoubleClick doubleClick);

  std::shared_ptr<WindowControlPlugin> _window;
  DoubleClick _doubleClick;
  bool _pressed = false;
  QPoint _pressPosition;
};

}  // namespace zovra::plugins
