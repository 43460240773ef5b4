#pragma once

#include "engine/ui_engine_embedding.h"

namespace zovra::host {

// Connects every native plugin to the engine, in the fixed order and under the fixed names the
// application looks them up by. Runs once per engine, after it has started and before its
// view is embedded.
void RegisterNativePlugins(UiEngineRef engine);

}  // namespace zovra::host
