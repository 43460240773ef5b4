/*
 * Maps each named physical key to its set-1 scan code, and to whether that code needs the E0
 * prefix, for sending by scan code.
 */
#include "keyboard_input/windows/scan_codes.h"

namespace zovra::keyboard_input {

std::optional<ScanCode> scanCodeOf(PhysicalKey key) {
  switch (key) {
    case PhysicalKey::keyV: return ScanCode{0x2F, false};
    case PhysicalKey::enter: return ScanCode{0x1C, false};
    case PhysicalKey::tab: return ScanCode{0x0F, false};
    case PhysicalKey::capsLock: return ScanCode{0x3A, false};
    case PhysicalKey::f10: return ScanCode{0x44, false};
    case PhysicalKey::f11: return ScanCode{0x57, false};
    case PhysicalKey::f12: return ScanCode{0x58, false};
    case PhysicalKey::numLock: return ScanCode{0x45, false};
    // Numpad Divide shares code 0x35 with the slash key and differs only by the prefix, just as
    // the right Ctrl and right Alt keys share codes with their left keys.
    case PhysicalKey::numpadDivide: return ScanCode{0x35, true};
    case PhysicalKey::numpadMultiply: return ScanCode{0x37, false};
    case PhysicalKey::numpadSubtract: return ScanCode{0x4A, false};
    case PhysicalKey::controlLeft: return ScanCode{0x1D, false};
    case PhysicalKey::shiftLeft: return ScanCode{0x2A, false};
    case PhysicalKey::altLeft: return ScanCode{0x38, false};
    // Both Windows keys exist only as prefixed codes.
    case PhysicalKey::metaLeft: return ScanCode{0x5B, true};
    case PhysicalKey::controlRight: return ScanCode{0x1D, true};
    case PhysicalKey::shiftRight: return ScanCode{0x36, false};
    case PhysicalKey::altRight: return ScanCode{0x38, true};
    case PhysicalKey::metaRight: return ScanCode{0x5C, true};
  }
  // Reached only for values outside the named keys.
  return std::nullopt;
}

}  // namespace zovra::keyboard_input
