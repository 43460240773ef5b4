/*
 * Maps the keys whose virtual-key code does not depend on the layout to that code, so their state
 * can be queried. A letter gets none, since the layout decides its code.
 */
#include "keyboard_input/windows/virtual_keys.h"

#include <windows.h>

namespace zovra::keyboard_input {

std::optional<unsigned short> virtualKeyOf(PhysicalKey key) {
  switch (key) {
    // V gets none because its virtual key follows the layout, so querying that code would not
    // track the physical key.
    case PhysicalKey::keyV: return std::nullopt;
    case PhysicalKey::enter: return VK_RETURN;
    case PhysicalKey::tab: return VK_TAB;
    case PhysicalKey::capsLock: return VK_CAPITAL;
    case PhysicalKey::f10: return VK_F10;
    case PhysicalKey::f11: return VK_F11;
    case PhysicalKey::f12: return VK_F12;
    case PhysicalKey::numLock: return VK_NUMLOCK;
    case PhysicalKey::numpadDivide: return VK_DIVIDE;
    case PhysicalKey::numpadMultiply: return VK_MULTIPLY;
    case PhysicalKey::numpadSubtract: return VK_SUBTRACT;
    // Left and right modifiers each have their own code, so the side that is held can be told
    // apart.
    case PhysicalKey::controlLeft: return VK_LCONTROL;
    case PhysicalKey::shiftLeft: return VK_LSHIFT;
    case PhysicalKey::altLeft: return VK_LMENU;
    case PhysicalKey::metaLeft: return VK_LWIN;
    case PhysicalKey::controlRight: return VK_RCONTROL;
    case PhysicalKey::shiftRight: return VK_RSHIFT;
    case PhysicalKey::altRight: return VK_RMENU;
    case PhysicalKey::metaRight: return VK_RWIN;
  }
  return std::nullopt;
}

}  // namespace zovra::keyboard_input
