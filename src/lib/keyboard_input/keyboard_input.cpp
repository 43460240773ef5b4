/*
 * Builds a keystroke from single key events: the modifiers go down in a fixed order, then the key,
 * then all are released in reverse. A record of what is down lets a failure release exactly that.
 */
#include "keyboard_input/keyboard_input.h"

#include <vector>

namespace zovra::keyboard_input {

void KeyboardInput::sendKeyStroke(PhysicalKey key, KeyModifiers modifiers) {
  std::vector<PhysicalKey> held;
  if (modifiers.control) held.push_back(PhysicalKey::controlLeft);
  if (modifiers.alt) held.push_back(PhysicalKey::altLeft);
  if (modifiers.shift) held.push_back(PhysicalKey::shiftLeft);
  if (modifiers.meta) held.push_back(PhysicalKey::metaLeft);

  std::vector<PhysicalKey> pressed;
  // Pops before sending, so a release that throws is not tried again by the cleanup.
  auto releasePressed = [&] {
    while (!pressed.empty()) {
      const PhysicalKey last = pressed.back();
      pressed.pop_back();
      sendKeyEvent(last, KeyAction::release);
    }
  };
  try {
    for (PhysicalKey modifier : held) {
      sendKeyEvent(modifier, KeyAction::press);
      // Recorded only after the press succeeded, so a press that failed is never released.
      pressed.push_back(modifier);
    }
    sendKeyEvent(key, KeyAction::press);
    pressed.push_back(key);
    releasePressed();
  } catch (...) {
    try {
      releasePressed();
    } catch (...) {
      // The first failure is the one worth reporting.
    }
    // Rethrows the original failure once the best-effort releases are done.
    throw;
  }
}

}  // namespace zovra::keyboard_input
