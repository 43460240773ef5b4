#pragma once

#include <memory>

// Xlib's display type, named without its header: Xlib's macros clash with Qt's names.
struct _XDisplay;

namespace zovra::keyboard_input {

struct X11DisplayCloser {
  void operator()(_XDisplay* display) const;
};

// One connection to an X server, closed when the handle goes.
using X11Display = std::unique_ptr<_XDisplay, X11DisplayCloser>;

// Connects to the X server that DISPLAY names; null when none answers.
X11Display openX11Display();

// The DISPLAY the process was given, for messages ("(not set)" when it has none).
const char* displayName();

}  // namespace zovra::keyboard_input
