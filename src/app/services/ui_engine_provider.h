#pragma once

#include "engine/ui_engine.h"
#include "state/provider.h"

namespace zovra::app {

// The engine that runs the application, through which it reaches the native plugins.
// Start-up overrides it with the engine that called the application's entry.
extern const state::Provider<ui::UiEngine*> uiEngineProvider;

}  // namespace zovra::app
