#pragma once

#include <optional>

#include "keyboard_input/physical_key.h"

namespace zovra::keyboard_input {

// A key's virtual-key code, for the keys whose code no keyboard layout changes (function,
// keypad, modifier, Enter and Tab keys); none for a letter such as V.
std::optional<unsigned short> virtualKeyOf(PhysicalKey key);

}  // namespace zovra::keyboard_input
