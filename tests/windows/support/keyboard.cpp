/*
 * Turns a physical key into SendInput keyboard records carrying both the virtual key and the scan
 * code, and builds a press and release from them, wrapped in left Ctrl when asked.
 */
#include "support/keyboard.h"

#include <windows.h>

#include "keyboard_input/windows/scan_codes.h"
#include "keyboard_input/windows/virtual_keys.h"

namespace zovra::windows_test {

using keyboard_input::PhysicalKey;

void sendAsKeyboard(PhysicalKey key, bool release) {
  INPUT record{};
  record.type = INPUT_KEYBOARD;
  // V is V on the layouts of these tests.
  record.ki.wVk = key == PhysicalKey::keyV ? 'V' : keyboard_input::virtualKeyOf(key).value();
  const auto scanCode = keyboard_input::scanCodeOf(key);
  // A key with no scan code sends 0 there. Keys whose scan code is marked extended also get
  // KEYEVENTF_EXTENDEDKEY, so the two keys sharing a code are told apart.
  record.ki.wScan = scanCode ? scanCode->code : 0;
  if (scanCode && scanCode->extended) record.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
  if (release) record.ki.dwFlags |= KEYEVENTF_KEYUP;
  SendInput(1, &record, sizeof(INPUT));
}

void pressAsKeyboard(PhysicalKey key, bool control) {
  if (control) sendAsKeyboard(PhysicalKey::controlLeft, false);
  sendAsKeyboard(key, false);
  sendAsKeyboard(key, true);
  if (control) sendAsKeyboard(PhysicalKey::controlLeft, true);
}

}  // namespace zovra::windows_test
