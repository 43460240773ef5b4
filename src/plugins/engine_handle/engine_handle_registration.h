#pragma once

namespace zovra::ui {
class PluginRegistrar;
}

namespace zovra::engine_handle {

// Gives the registrar's engine its handle for as long as the engine runs. Libraries that
// deliver to the engine (the desktop bridge) look the handle up when they register, so this
// registration comes before theirs.
void registerEngineHandlePlugin(ui::PluginRegistrar& registrar);

}  // namespace zovra::engine_handle
