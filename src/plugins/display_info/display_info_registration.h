#pragma once

namespace zovra::ui {
class PluginRegistrar;
}

namespace zovra::plugins {

// Binds this platform's display information to the engine.
void registerDisplayInfoPlugin(ui::PluginRegistrar& registrar);

}  // namespace zovra::plugins
