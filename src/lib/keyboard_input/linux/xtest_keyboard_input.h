#pragma once

#include "keyboard_input/keyboard_input.h"
#include "keyboard_input/linux/x11_display.h"

namespace zovra::keyboard_input {

// Key events through the X server's XTEST extension: the server treats them as typed on the
// keyboard, so they reach the focused window of any client, and hot-key grabs see them.
class XTestKeyboardInput final : public KeyboardInput {
 public:
  // Connects to the X server; throws KeyboardInputError when none answers or it lacks XTEST.
  XTestKeyboardInput();

  void sendKeyEvent(PhysicalKey key, KeyAction action) override;

 private:
  X11Display _display;
};

}  // namespace zovra::keyboard_input
