/*
 * Gives PhysicalKey values a name people can read, and expands a key with modifiers into every key
 * that could make the combination, both sides of each modifier included.
 */
#include "keyboard_input/physical_key.h"

#include <cstdio>

namespace zovra::keyboard_input {

std::string keyName(PhysicalKey key) {
  switch (key) {
    case PhysicalKey::keyV: return "V";
    case PhysicalKey::enter: return "Enter";
    case PhysicalKey::tab: return "Tab";
    case PhysicalKey::capsLock: return "Caps Lock";
    case PhysicalKey::f10: return "F10";
    case PhysicalKey::f11: return "F11";
    case PhysicalKey::f12: return "F12";
    case PhysicalKey::numLock: return "Num Lock";
    case PhysicalKey::numpadDivide: return "Numpad Divide";
    case PhysicalKey::numpadMultiply: return "Numpad Multiply";
    case PhysicalKey::numpadSubtract: return "Numpad Subtract";
    case PhysicalKey::controlLeft: return "Left Ctrl";
    case PhysicalKey::shiftLeft: return "Left Shift";
    case PhysicalKey::altLeft: return "Left Alt";
    case PhysicalKey::metaLeft: return "Left Meta";
    case PhysicalKey::controlRight: return "Right Ctrl";
    case PhysicalKey::shiftRight: return "Right Shift";
    case PhysicalKey::altRight: return "Right Alt";
    case PhysicalKey::metaRight: return "Right Meta";
  }
  // A value outside the named keys prints as its usage number in hex, so 0x1A gives "Key 0x1A";
  // sixteen bytes hold the longest such text for a 16-bit value.
  char usage[16];
  std::snprintf(usage, sizeof usage, "Key 0x%02X", static_cast<unsigned>(key));
  return usage;
}

std::vector<PhysicalKey> keysOf(PhysicalKey key, KeyModifiers modifiers) {
  // The main key comes first, then the left and right key of each held modifier in the order
  // control, alt, shift, meta: Ctrl with V gives V, Left Ctrl, Right Ctrl.
  std::vector<PhysicalKey> keys{key};
  const auto both = [&keys](bool held, PhysicalKey left, PhysicalKey right) {
    if (!held) return;
    keys.push_back(left);
    keys.push_back(right);
  };
  both(modifiers.control, PhysicalKey::controlLeft, PhysicalKey::controlRight);
  both(modifiers.alt, PhysicalKey::altLeft, PhysicalKey::altRight);
  both(modifiers.shift, PhysicalKey::shiftLeft, PhysicalKey::shiftRight);
  both(modifiers.meta, PhysicalKey::metaLeft, PhysicalKey::metaRight);
  return keys;
}

}  // namespace zovra::keyboard_input
