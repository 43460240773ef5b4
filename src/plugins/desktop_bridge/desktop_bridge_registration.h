#pragma once

namespace zovra::ui {
class PluginRegistrar;
}

namespace zovra::desktop_bridge {

// Binds the platform's keyboard input, and its desktop bridge delivering to the engine whose
// handle the engine-handle plugin gave; without that handle it binds no bridge and says so.
void registerDesktopBridgePlugin(ui::PluginRegistrar& registrar);

}  // namespace zovra::desktop_bridge
