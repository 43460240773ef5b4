/*
 * Takes the keyboard-input plugin from the UI engine once and keeps it for the run.
 */
#include "app/services/keyboard_input_provider.h"

#include "app/services/ui_engine_provider.h"

namespace zovra::app {

const state::Provider<std::shared_ptr<keyboard_input::KeyboardInput>> keyboardInputProvider(
    "keyboardInputProvider", state::Lifetime::keepAlive,
    [](state::Ref ref) { return ref.read(uiEngineProvider)->plugin<keyboard_input::KeyboardInput>(); });

}  // namespace zovra::app
