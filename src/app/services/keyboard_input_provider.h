#pragma once

#include <memory>

#include "keyboard_input/keyboard_input.h"
#include "state/provider.h"

namespace zovra::app {

// Simulated keys into the focused window, from the engine of uiEngineProvider (the desktop
// bridge binds them).
extern const state::Provider<std::shared_ptr<keyboard_input::KeyboardInput>> keyboardInputProvider;

}  // namespace zovra::app
