/*
 * Each keystroke creates a fresh SendInputKeyboardInput, which has no state, and sends one stroke
 * in sendKeyStroke's press-and-release order.
 */
#include "keyboard_input/windows/windows_keystrokes.h"

#include "keyboard_input/windows/send_input_keyboard_input.h"

namespace zovra::keyboard_input {

void sendWindowsPaste() { SendInputKeyboardInput().sendKeyStroke(PhysicalKey::keyV, {.control = true}); }

void sendWindowsEnter() { SendInputKeyboardInput().sendKeyStroke(PhysicalKey::enter); }

void sendWindowsTab() { SendInputKeyboardInput().sendKeyStroke(PhysicalKey::tab); }

}  // namespace zovra::keyboard_input
