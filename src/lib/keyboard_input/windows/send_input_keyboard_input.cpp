/*
 * Sends each key event as a single INPUT record by scan code, and reads held keys through their
 * virtual-key codes. The two halves use different tables, so a key such as V can be sent but is
 * never reported as held.
 */
#include "keyboard_input/windows/send_input_keyboard_input.h"

#include <windows.h>

#include "keyboard_input/windows/scan_codes.h"
#include "keyboard_input/windows/virtual_keys.h"

namespace zovra::keyboard_input {

void SendInputKeyboardInput::sendKeyEvent(PhysicalKey key, KeyAction action) {
  const auto scanCode = scanCodeOf(key);
  if (!scanCode) throw KeyboardInputError("Cannot simulate the key " + keyName(key) + ": it has no scan code here.");
  INPUT record{};
  record.type = INPUT_KEYBOARD;
  // A zero virtual key together with KEYEVENTF_SCANCODE makes Windows take the key from wScan, so
  // the layout cannot remap it.
  record.ki.wVk = 0;
  record.ki.wScan = scanCode->code;
  record.ki.dwFlags = KEYEVENTF_SCANCODE;
  if (scanCode->extended) record.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
  if (action == KeyAction::release) record.ki.dwFlags |= KEYEVENTF_KEYUP;
  // SendInput returns how many records it inserted; any count other than one means this event was
  // not delivered.
  if (SendInput(1, &record, sizeof(INPUT)) != 1) {
    throw KeyboardInputError("Windows refused the simulated key " + keyName(key) +
                             ": the focused window may belong to an application run as administrator. "
                             "Start zovra the same way, then insert the note again.");
  }
}

std::optional<PhysicalKey> SendInputKeyboardInput::heldKey(const std::vector<PhysicalKey>& keys) {
  for (PhysicalKey key : keys) {
    const auto virtualKey = virtualKeyOf(key);
    // The high bit: down now, on the physical keyboard or by simulated input.
    if (virtualKey && (GetAsyncKeyState(*virtualKey) & 0x8000) != 0) return key;
  }
  return std::nullopt;
}

}  // namespace zovra::keyboard_input
