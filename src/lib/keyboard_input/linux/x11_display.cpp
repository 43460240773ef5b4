/*
 * Opens and closes Xlib display connections for the X11Display handle, and reads DISPLAY for error
 * messages.
 */
#include "keyboard_input/linux/x11_display.h"

#include <cstdlib>

#include <X11/Xlib.h>

namespace zovra::keyboard_input {

void X11DisplayCloser::operator()(_XDisplay* display) const {
  if (display) XCloseDisplay(display);
}

X11Display openX11Display() { return X11Display(XOpenDisplay(nullptr)); }

const char* displayName() {
  const char* name = std::getenv("DISPLAY");
  // An empty DISPLAY is reported as unset too.
  return name && *name ? name : "(not set)";
}

}  // namespace zovra::keyboard_input
