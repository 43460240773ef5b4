/*
 * Turns the events passed to observe into WindowEvent deliveries on the WindowListenerSet. Close,
 * minimise and maximise are delivered as they are seen, while moves and resizes only set flags. A
 * single-shot settle timer, restarted by each change, reports those flags once. Focus-related Qt
 * events, application state changes and X11 focus reports all start one zero-interval timer whose
 * check delivers blur. Geometry changes made while a hold lives set no flag.
 */
#include "plugins/window_control/linux/window_event_tracker.h"

#include <QGuiApplication>
#include <QWindow>
#include <QWidget>
#include <QWindowStateChangeEvent>

#include "plugins/window_control/linux/window_listener_set.h"
#include "plugins/window_control/linux/x11_focus_events.h"
#include "plugins/window_control/linux/x11_window.h"

namespace zovra::plugins {
namespace {

// How long the geometry must stay still before a user's move or resize counts as ended.
constexpr std::chrono::milliseconds kSettleTime{150};
// On X11 the server decides, from the visible top-level windows that already have a platform
// window; checking handle() first keeps winId() from creating one. Elsewhere Qt's application
// state is the answer.
bool applicationFocused() {
  if (!X11Window::available()) return QGuiApplication::applicationState() == Qt::ApplicationActive;
  std::vector<std::uint64_t> windows;
  for (const QWindow* window : QGuiApplication::topLevelWindows()) {
    if (window->handle() && window->isVisible()) windows.push_back(window->winId());
  }
  return X11Window::focusWithin(windows);
}

}  // namespace

WindowEventTracker::Hold::Hold(std::shared_ptr<int> count) : _count(std::move(count)) { ++*_count; }

WindowEventTracker::Hold::~Hold() {
  if (_count) --*_count;
}

WindowEventTracker::WindowEventTracker(WindowListenerSet& listeners) : _listeners(listeners) {
  _settleTimer.setSingleShot(true);
  _settleTimer.setInterval(kSettleTime);
  QObject::connect(&_settleTimer, &QTimer::timeout, &_settleTimer, [this] { settle(); });
  // One look after a burst of focus reports, which come in pairs as the focus moves.
  _focusCheck.setSingleShot(true);
  _focusCheck.setInterval(0);
  QObject::connect(&_focusCheck, &QTimer::timeout, &_focusCheck, [this] { refreshFocus(); });
  if (X11Window::available()) _focusEvents = std::make_unique<X11FocusEvents>([this] { _focusCheck.start(); });
  QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, &_focusCheck,
                   [this] { _focusCheck.start(); });
}

WindowEventTracker::~WindowEventTracker() = default;

WindowEventTracker::Hold WindowEventTracker::holdGeometry() { return Hold(_holds); }

void WindowEventTracker::observe(QWidget& window, QEvent& event) {
  _window = &window;
  switch (event.type()) {
    case QEvent::Close:
      _listeners.deliver(WindowEvent::close);
      break;
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
    case QEvent::Show:
    case QEvent::Hide:
      _focusCheck.start();
      break;
    case QEvent::WindowStateChange: {
      const Qt::WindowStates before = static_cast<QWindowStateChangeEvent&>(event).oldState();
      const Qt::WindowStates now = window.windowState();
      // Geometry that changes together with the state, just before or after it, is part of it.
      _stateChanged = true;
      _settleTimer.start();
      // Only entering a state counts. Going from minimised-and-maximised to just maximised has
      // Maximized in both the old and the new state, so bringing the window back reports nothing.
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
  // Changes made under a hold neither set a flag nor restart the timer, but flags set before the
  // hold still stand.
  if (*_holds > 0) return;
  (resized ? _pendingResize : _pendingMove) = true;
  _settleTimer.start();
}

void WindowEventTracker::settle() {
  // While a button is down the user may still be dragging, so the flags are kept and the wait
  // begins again; off X11 this never holds.
  if (X11Window::pointerButtonDown()) {
    _settleTimer.start();
    return;
  }
  // A burst that included a state change reports no geometry, and a resize wins over a move: a
  // corner drag that changes both size and position gives only resized.
  if (!_stateChanged) {
    if (_pendingResize) {
      _listeners.deliver(WindowEvent::resized);
    } else if (_pendingMove) {
      _listeners.deliver(WindowEvent::moved);
    }
  }
  _pendingMove = _pendingResize = _stateChanged = false;
}

bool WindowEventTracker::refreshFocus() {
  const bool focused = applicationFocused();
  // Blur goes out only on the change from focused to not; repeated unfocused checks, and any made
  // before the application first had the focus, deliver nothing.
  if (focused) {
    _hadFocus = true;
  } else if (_hadFocus) {
    _hadFocus = false;
    _listeners.deliver(WindowEvent::blur);
  }
  return focused;
}

}  // namespace zovra::plugins
