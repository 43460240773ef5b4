/*
 * Lets a widget stand in for a title bar. An event filter watches left-button presses on it and
 * starts the window control's drag once the pointer has moved past the platform's drag distance. A
 * left double click can also toggle maximisation, and both calls run detached.
 */
#include "plugins/window_control/window_drag_area.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include "async/detached.h"

namespace zovra::plugins {
namespace {

QCoro::Task<void> toggleMaximized(std::shared_ptr<WindowControlPlugin> window) {
  const bool maximized = co_await window->isMaximized();
  if (maximized) {
    co_await window->unmaximize();
  } else {
    co_await window->maximize();
  }
}

}  // namespace

WindowDragArea* WindowDragArea::attach(QWidget& area, std::shared_ptr<WindowControlPlugin> window,
                                       DoubleClick doubleClick) {
  // The area becomes the QObject parent, so the filter is deleted with it; the returned pointer is
  // not the caller's to delete.
  return new WindowDragArea(area, std::move(window), doubleClick);
}

WindowDragArea::WindowDragArea(QWidget& area, std::shared_ptr<WindowControlPlugin> window, DoubleClick doubleClick)
    : QObject(&area), _window(std::move(window)), _doubleClick(doubleClick) {
  area.installEventFilter(this);
}

// Only observes: the area's own handlers (a tap that restores the window, say) still see every event.
bool WindowDragArea::eventFilter(QObject* /*watched*/, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* press = static_cast<QMouseEvent*>(event);
      // Any other button disarms a pending drag.
      _pressed = press->button() == Qt::LeftButton;
      _pressPosition = press->globalPosition().toPoint();
      break;
    }
    case QEvent::MouseMove: {
      auto* move = static_cast<QMouseEvent*>(event);
      if (!_pressed || !(move->buttons() & Qt::LeftButton)) break;
      // Distance is Manhattan: a move of (6, 5) from the press is 11, enough when the threshold is
      // 10.
      if ((move->globalPosition().toPoint() - _pressPosition).manhattanLength() < QApplication::startDragDistance()) {
        break;
      }
      // Disarmed so that one press starts at most one drag.
      _pressed = false;
      async::startDetached(_window->startDragging());
      break;
    }
    case QEvent::MouseButtonRelease:
      _pressed = false;
      break;
    case QEvent::MouseButtonDblClick:
      _pressed = false;
      if (_doubleClick == DoubleClick::toggleMaximize && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        async::startDetached(toggleMaximized(_window));
      }
      break;
    default:
      break;
  }
  return false;
}

}  // namespace zovra::plugins
