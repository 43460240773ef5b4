#pragma once

#include <functional>
#include <memory>

#include <QWidget>

#include "app/widgets/gestures.h"
#include "plugins/window_control/window_control_plugin.h"
#include "plugins/window_control/window_drag_area.h"

namespace zovra::app {

// A part of the window (often all of it) by which the user moves the window: pressing the
// primary button and dragging by the drag distance starts the system's window move. Taps and
// double taps on it are still recognised (see TapRecognizer), and child controls keep their
// clicks. With `toggleMaximize` a double click also maximises the window, or restores it when
// it is maximised. Lay out its content in it like in any widget.
class DragArea final : public QWidget {
 public:
  using DoubleClick = plugins::WindowDragArea::DoubleClick;

  explicit DragArea(std::shared_ptr<plugins::WindowControlPlugin> window, QWidget* parent = nullptr,
                    DoubleClick doubleClick = DoubleClick::nothing);

  void setOnTap(std::function<void()> onTap) { _taps->setOnTap(std::move(onTap)); }
  void setOnDoubleTap(std::function<void()> onDoubleTap) { _taps->setOnDoubleTap(std::move(onDoubleTap)); }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  TapRecognizer* _taps;
};

}  // namespace zovra::app
