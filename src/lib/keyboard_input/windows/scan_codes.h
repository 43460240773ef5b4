#pragma once

#include <optional>

#include "keyboard_input/physical_key.h"

namespace zovra::keyboard_input {

// A key's set-1 scan code: the same physical key whatever the keyboard layout.
struct ScanCode {
  unsigned short code;
  bool extended;  // sent with the E0 prefix
};

// None for a key the product never presses.
std::optional<ScanCode> scanCodeOf(PhysicalKey key);

}  // namespace zovra::keyboard_input
