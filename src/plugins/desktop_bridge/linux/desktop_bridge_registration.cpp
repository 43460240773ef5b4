/*
 * Binds the XTest keyboard input and, when the engine has a handle, the Linux desktop bridge that
 * delivers presses to that engine.
 */
#include <memory>

#include "console/console.h"
#include "engine/plugin_registrar.h"
#include "keyboard_input/linux/xtest_keyboard_input.h"
#include "plugins/desktop_bridge/desktop_bridge_registration.h"
#include "plugins/desktop_bridge/linux/linux_desktop_bridge.h"
#include "plugins/engine_handle/engine_handles.h"

namespace zovra::desktop_bridge {

void registerDesktopBridgePlugin(ui::PluginRegistrar& registrar) {
  // Keyboard input is bound before the handle check, so it is available even when the bridge is
  // not.
  registrar.bind<keyboard_input::KeyboardInput>(std::make_shared<keyboard_input::XTestKeyboardInput>());
  const auto engine = engine_handle::handleOf(registrar.engine());
  if (!engine) {
    console::printLine(
        "DesktopBridgePlugin: the engine has no handle; register EngineHandlePlugin before it. "
        "Hot keys and the clipboard are unavailable.");
    return;
  }
  registrar.bind<DesktopBridgePlugin>(std::make_shared<LinuxDesktopBridge>(*engine));
}

}  // namespace zovra::desktop_bridge
