#include "support/keyboard.h"

#include <windows.h>

#include <stdexcept>

#include "keyboard_input/windows/scan_codes.h"

namespace zovra::windows_test {
namespace {

using keyboard_input::PhysicalKey;

WORD virtualKeyOf(PhysicalKey key) {
  switch (key) {
    case PhysicalKey::keyV: return 'V';
    case PhysicalKey::enter: return VK_RETURN;
    case PhysicalKey::tab: return VK_TAB;
    case PhysicalKey::f10: return VK_F10;
    case PhysicalKey::f11: return VK_F11;
    case PhysicalKey::f12: return VK_F12;
    case PhysicalKey::numpadDivide: return VK_DIVIDE;
    case PhysicalKey::numpadMultiply: return VK_MULTIPLY;
    case PhysicalKey::numpadSubtract: return VK_SUBTRACT;
    case PhysicalKey::controlLeft: return VK_LCONTROL;
    default: throw std::invalid_argument("no virtual key for this key in the tests");
  }
}

void send(PhysicalKey key, bool release) {
  INPUT record{};
  record.type = INPUT_KEYBOARD;
  record.ki.wVk = virtualKeyOf(key);
  const auto scanCode = keyboard_input::scanCodeOf(key);
  record.ki.wScan = scanCode ? scanCode->code : 0;
  if (scanCode && scanCode->extended) record.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
  if (release) record.ki.dwFlags |= KEYEVENTF_KEYUP;
  SendInput(1, &record, sizeof(INPUT));
}

}  // namespace

void pressAsKeyboard(PhysicalKey key, bool control) {
  if (control) send(PhysicalKey::controlLeft, false);
  send(key, false);
  send(key, true);
  if (control) send(PhysicalKey::controlLeft, true);
}

}  // namespace zovra::windows_test
