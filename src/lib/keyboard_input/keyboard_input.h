#pragma once

#include <optional>
#include <stdexcept>
#include <vector>

#include "keyboard_input/physical_key.h"

namespace zovra::keyboard_input {

enum class KeyAction { press, release };

// Simulated keys cannot be sent: no display, no key-injection facility, or a key the
// keyboard does not have.
class KeyboardInputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Simulated key events into whichever window has the keyboard focus, whatever application
// it belongs to. Calls are synchronous and made from the loop. The platform's keyboard input
// is bound by the desktop bridge's registration, beside its hot keys and clipboard.
class KeyboardInput {
 public:
  static constexpr const char* kPluginName = "DesktopBridgePlugin";

  virtual ~KeyboardInput() = default;

  // One press or release; returns once the system has taken the event. Throws
  // KeyboardInputError when the system refuses it.
  virtual void sendKeyEvent(PhysicalKey key, KeyAction action) = 0;

  // The first of `keys` that is held down now, on the user's keyboard or by simulated events;
  // none when every one is up.
  virtual std::optional<PhysicalKey> heldKey(const std::vector<PhysicalKey>& keys) = 0;

  // The modifiers pressed (control, alt, shift, meta), the key pressed and released, the
  // modifiers released in reverse order. A failure part-way releases what was pressed, so
  // that no key stays held down for the user.
  void sendKeyStroke(PhysicalKey key, KeyModifiers modifiers = {});
};

}  // namespace zovra::keyboard_input
