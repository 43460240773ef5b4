#pragma once

#include "plugins/engine_handle/engine_handles.h"

namespace zovra::engine_handle {

// The registration's side of the handle table.
EngineHandle addEngine(ui::UiEngine& engine);
void removeEngine(EngineHandle handle);

}  // namespace zovra::engine_handle
