#pragma once

#include "keyboard_input/keyboard_input.h"
#include "keyboard_input/linux/x11_display.h"

namespace zovra::keyboard_input {

// Key events through the X server's XTEST extension: the server treats them as typed on the
// keyboard, so they reach the focused window of any client, and hot-key grabs see them.
// Connects on the first event and keeps the connection; an event that cannot connect throws
// KeyboardInputError (no X server, or one without XTEST) and the next one tries again.
class XTestKeyboardInput final : public KeyboardInput {
 public:
  void sendKeyEvent(PhysicalKey key, KeyAction action) override;
  std::optional<PhysicalKey> heldKey(const std::vector<PhysicalKey>& keys) override;

 private:
  _XDisplay* connection();

  X11Display _display;
};

}  // namespace zovra::keyboard_input
