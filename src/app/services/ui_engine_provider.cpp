/*
 * Holds no engine of its own; start-up must override it before use.
 */
#include "app/services/ui_engine_provider.h"

namespace zovra::app {

const state::Provider<ui::UiEngine*> uiEngineProvider =
    state::Provider<ui::UiEngine*>::toBeOverridden("uiEngineProvider", state::Lifetime::keepAlive);

}  // namespace zovra::app
