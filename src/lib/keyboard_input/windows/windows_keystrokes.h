#pragma once

namespace zovra::keyboard_input {

// The note insertion's keystrokes into whichever window has the keyboard focus, synchronous:
// left Ctrl and V (paste), Enter, Tab. Each key event is one SendInput call.
void sendWindowsPaste();
void sendWindowsEnter();
void sendWindowsTab();

}  // namespace zovra::keyboard_input
