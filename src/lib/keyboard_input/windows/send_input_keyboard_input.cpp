#include "keyboard_input/windows/send_input_keyboard_input.h"

#include <windows.h>

#include "keyboard_input/windows/scan_codes.h"

namespace zovra::keyboard_input {

void SendInputKeyboardInput::sendKeyEvent(PhysicalKey key, KeyAction action) {
  const auto scanCode = scanCodeOf(key);
  if (!scanCode) throw KeyboardInputError("Cannot simulate the key " + keyName(key) + ": it has no scan code here.");
  INPUT record{};
  record.type = INPUT_KEYBOARD;
  record.ki.wVk = 0;
  record.ki.wScan = scanCode->code;
  record.ki.dwFlags = KEYEVENTF_SCANCODE;
  if (scanCode->extended) record.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
  if (action == KeyAction::release) record.ki.dwFlags |= KEYEVENTF_KEYUP;
  SendInput(1, &record, sizeof(INPUT));
}

}  // namespace zovra::keyboard_input
