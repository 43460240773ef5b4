/*
 * Installs itself as a native event filter for its whole lifetime and calls back on each X focus
 * report.
 */
#include "plugins/window_control/linux/x11_focus_events.h"

#include <QCoreApplication>

#include <xcb/xcb.h>

namespace zovra::plugins {

X11FocusEvents::X11FocusEvents(std::function<void()> moved) : _moved(std::move(moved)) {
  QCoreApplication::instance()->installNativeEventFilter(this);
}

X11FocusEvents::~X11FocusEvents() {
  if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool X11FocusEvents::nativeEventFilter(const QByteArray& eventType, void* message, qintptr* /*result*/) {
  if (eventType != "xcb_generic_event_t") return false;
  // Masking off the high bit, which marks events sent by another client, lets synthetic focus
  // reports count too.
  const auto type = static_cast<xcb_generic_event_t*>(message)->response_type & 0x7f;
  if (type == XCB_FOCUS_IN || type == XCB_FOCUS_OUT) _moved();
  return false;
}

}  // namespace zovra::plugins
