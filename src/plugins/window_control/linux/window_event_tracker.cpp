#include "plugins/window_control/linux/window_event_tracker.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindowStateChangeEvent>

#include "plugins/window_control/linux/window_listener_set.h"
#include "plugins/window_control/linux/x11_window.h"

namespace zovra::plugins {
namespace {

// How long the geometry must stay still before a user's move or resize counts as ended.
constexpr std::chrono::milliseconds kSettleTime{150};
// How often to look whether the focus really left while the window manager holds the keyboard.
constexpr std::chrono::milliseconds kFocusWatchInterval{100};

}  // namespace

WindowEventTracker::Hold::Hold(std::shared_ptr<int> count) : _count(std::move(count)) { ++*_count; }

WindowEventTracker::Hold::~Hold() {
  if (_count) --*_count;
}

WindowEventTracker::WindowEventTracker(WindowListenerSet& listeners) : _listeners(listeners) {
  _settleTimer.setSingleShot(true);
  _settleTimer.setInterval(kSettleTime);
  QObject::connect(&_settleTimer, &QTimer::timeout, &_settleTimer, [this] { settle(); });
  _focusWatch.setInterval(kFocusWatchInterval);
  QObject::connect(&_focusWatch, &QTimer::timeout, &_focusWatch, [this] { watchFocus(); });
  // The focus counts as lost only when it leaves the application, not when it moves to one of
  // the application's own windows.
  QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, &_settleTimer, [this](Qt::ApplicationState state) {
    if (state != Qt::ApplicationActive) applicationDeactivated();
  });
}

WindowEventTracker::Hold WindowEventTracker::holdGeometry() { return Hold(_holds); }

void WindowEventTracker::observe(QWidget& window, QEvent& event) {
  _window = &window;
  switch (event.type()) {
    case QEvent::Close:
      _listeners.deliver(WindowEvent::close);
      break;
    case QEvent::WindowActivate:
      _hadFocus = true;
      _focusWatch.stop();
      break;
    case QEvent::WindowStateChange: {
      const Qt::WindowStates before = static_cast<QWindowStateChangeEvent&>(event).oldState();
      const Qt::WindowStates now = window.windowState();
      // Geometry that changes together with the state, just before or after it, is part of it.
      _stateChanged = true;
      _settleTimer.start();
      if ((now & Qt::WindowMinimized) && !(before & Qt::WindowMinimized)) {
        _listeners.deliver(WindowEvent::minimize);
      } else if ((now & Qt::WindowMaximized) && !(before & Qt::WindowMaximized) && !(now & Qt::WindowMinimized)) {
        _listeners.deliver(WindowEvent::maximize);
      }
      break;
    }
    case QEvent::Move:
      geometryChanged(false);
      break;
    case QEvent::Resize:
      geometryChanged(true);
      break;
    default:
      break;
  }
}

void WindowEventTracker::geometryChanged(bool resized) {
  if (*_holds > 0) return;
  (resized ? _pendingResize : _pendingMove) = true;
  _settleTimer.start();
}

void WindowEventTracker::settle() {
  if (X11Window::pointerButtonDown()) {
    _settleTimer.start();
    return;
  }
  if (!_stateChanged) {
    if (_pendingResize) {
      _listeners.deliver(WindowEvent::resized);
    } else if (_pendingMove) {
      _listeners.deliver(WindowEvent::moved);
    }
  }
  _pendingMove = _pendingResize = _stateChanged = false;
}

void WindowEventTracker::applicationDeactivated() {
  if (!_hadFocus) return;
  // Qt also lets go of the focus while a window manager grabs the keyboard to move or resize
  // the window; the focus has not left then, and may or may not leave before the grab ends.
  if (_window && X11Window(*_window).hasInputFocus()) {
    _focusWatch.start();
    return;
  }
  focusLost();
}

void WindowEventTracker::watchFocus() {
  if (QGuiApplication::applicationState() == Qt::ApplicationActive) {
    _focusWatch.stop();
  } else if (!_window || !X11Window(*_window).hasInputFocus()) {
    focusLost();
  }
}

void WindowEventTracker::focusLost() {
  _focusWatch.stop();
  _hadFocus = false;
  _listeners.deliver(WindowEvent::blur);
}

}  // namespace zovra::plugins
