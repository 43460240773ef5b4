#pragma once

#include "keyboard_input/keyboard_input.h"

namespace zovra::keyboard_input {

// Key events through SendInput, each one INPUT record of its own, by scan code with no virtual
// key, so that the focused application sees the physical key whatever its layout makes of it.
// An event that SendInput does not insert (the focused window belongs to an application with
// higher rights, or input is blocked) throws KeyboardInputError: the keys after it would be lost
// as well. The desktop bridge's Windows registration binds it as the platform's KeyboardInput.
class SendInputKeyboardInput final : public KeyboardInput {
 public:
  void sendKeyEvent(PhysicalKey key, KeyAction action) override;
  std::optional<PhysicalKey> heldKey(const std::vector<PhysicalKey>& keys) override;
};

}  // namespace zovra::keyboard_input
