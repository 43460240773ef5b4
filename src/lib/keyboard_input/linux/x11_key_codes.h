#pragma once

#include <optional>

#include "keyboard_input/physical_key.h"

struct _XDisplay;

namespace zovra::keyboard_input {

// The X key code at the physical key's place on the display's keyboard, found by the
// keyboard's own name for that place, so the current layout does not matter. Empty when the
// keyboard has no such key.
std::optional<unsigned> x11KeyCode(_XDisplay* display, PhysicalKey key);

// The modifier bits that the Num Lock key's lock sets in key events on this display (often
// Mod2); zero when Num Lock is not a modifier there.
unsigned x11NumLockMask(_XDisplay* display);

}  // namespace zovra::keyboard_input
