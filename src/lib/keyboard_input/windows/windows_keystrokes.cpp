#include "keyboard_input/windows/windows_keystrokes.h"

#include "keyboard_input/keyboard_input.h"

namespace zovra::keyboard_input {

void sendWindowsPaste() { systemKeyboardInput().sendKeyStroke(PhysicalKey::keyV, {.control = true}); }

void sendWindowsEnter() { systemKeyboardInput().sendKeyStroke(PhysicalKey::enter); }

void sendWindowsTab() { systemKeyboardInput().sendKeyStroke(PhysicalKey::tab); }

}  // namespace zovra::keyboard_input
