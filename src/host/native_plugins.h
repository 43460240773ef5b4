#pragma once

namespace zovra::ui {
class UiEngine;
}

namespace zovra::host {

// Connects every native plugin to the engine, in the fixed order and under the fixed names
// the application looks them up by. Runs once per engine, before the first frame.
void registerNativePlugins(ui::UiEngine& engine);

}  // namespace zovra::host
