#pragma once

namespace zovra::ui {
class PluginRegistrar;
}

namespace zovra::plugins {

// Binds this platform's window control to the engine and has it watch the host's top-level window.
void registerWindowControlPlugin(ui::PluginRegistrar& registrar);

}  // namespace zovra::plugins
