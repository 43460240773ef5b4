#pragma once

#include "keyboard_input/physical_key.h"

namespace zovra::windows_test {

// Presses and releases the key, with left Ctrl held when asked, through SendInput with records
// as a keyboard's own input carries them: the virtual key and the scan code. Wine 8 does not
// turn a scan code alone into a key (it delivers virtual key 0), so the product's scan-code-only
// keystrokes cannot drive other windows under wine; the tests use these in their place.
void pressAsKeyboard(keyboard_input::PhysicalKey key, bool control);

// One press or release of the key, as pressAsKeyboard sends it. A press of a key that is down
// already is what a keyboard's auto-repeat sends.
void sendAsKeyboard(keyboard_input::PhysicalKey key, bool release);

}  // namespace zovra::windows_test
