/*
 * Keeps the window's listeners as a shared vector of shared pointers and delivers each event by
 * queuing a call on the context object, so listeners run on a later turn of its thread's event
 * loop.
 */
#include "plugins/window_control/linux/window_listener_set.h"

#include <algorithm>

#include <QMetaObject>
#include <QObject>

#include "async/detached.h"

namespace zovra::plugins {
namespace {

void call(WindowListener& listener, WindowEvent event) {
  switch (event) {
    case WindowEvent::close:
      listener.onWindowClose();
      break;
    case WindowEvent::blur:
      listener.onWindowBlur();
      break;
    case WindowEvent::minimize:
      listener.onWindowMinimize();
      break;
    case WindowEvent::maximize:
      listener.onWindowMaximize();
      break;
    case WindowEvent::moved:
      listener.onWindowMoved();
      break;
    case WindowEvent::resized:
      listener.onWindowResized();
      break;
  }
}

}  // namespace

WindowListenerSet::WindowListenerSet(QObject& context)
    : _context(context), _listeners(std::make_shared<Listeners>()) {}

void WindowListenerSet::add(std::shared_ptr<WindowListener> listener) {
  // Null listeners and ones already present, compared by pointer, are ignored.
  if (!listener || std::find(_listeners->begin(), _listeners->end(), listener) != _listeners->end()) return;
  _listeners->push_back(std::move(listener));
}

void WindowListenerSet::remove(const std::shared_ptr<WindowListener>& listener) {
  _listeners->erase(std::remove(_listeners->begin(), _listeners->end(), listener), _listeners->end());
}

void WindowListenerSet::deliver(WindowEvent event) const {
  QMetaObject::invokeMethod(
      &_context,
      [listeners = _listeners, snapshot = *_listeners, event] {
        for (const auto& listener : snapshot) {
          if (std::find(listeners->begin(), listeners->end(), listener) == listeners->end()) continue;
          // One failing listener must not cost the others their event.
          try {
            call(*listener, event);
          } catch (...) {
            async::reportUnhandledError(std::current_exception());
          }
        }
      },
      Qt::QueuedConnection);
}

}  // namespace zovra::plugins
