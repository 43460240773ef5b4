#pragma once

#include "keyboard_input/keyboard_input.h"

namespace zovra::keyboard_input {

// Key events through SendInput, each one INPUT record of its own, by scan code with no virtual
// key, so that the focused application sees the physical key whatever its layout makes of it.
// SendInput's answer is not examined: events the system refuses to deliver (into an elevated
// window) are lost, and the keystroke goes on as if they had been typed. The desktop bridge's
// Windows registration binds it as the platform's KeyboardInput.
class SendInputKeyboardInput final : public KeyboardInput {
 public:
  void sendKeyEvent(PhysicalKey key, KeyAction action) override;
};

}  // namespace zovra::keyboard_input
