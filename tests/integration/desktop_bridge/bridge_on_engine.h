#pragma once

#include <memory>

#include "engine/ui_engine.h"
#include "keyboard_input/keyboard_input.h"
#include "plugins/desktop_bridge/desktop_bridge_plugin.h"

namespace zovra::desktop_bridge {

// The desktop bridge as the host registers it: on a running engine, after the engine-handle
// plugin. Each one is a client of the X server of its own.
class BridgeOnEngine {
 public:
  BridgeOnEngine();

  DesktopBridgePlugin& bridge() const { return *_bridge; }
  // The system's keyboard input, found on the engine as the application finds it.
  keyboard_input::KeyboardInput& keyboard() const { return *_keyboard; }

 private:
  std::shared_ptr<ui::UiEngine> _engine;
  std::shared_ptr<DesktopBridgePlugin> _bridge;
  std::shared_ptr<keyboard_input::KeyboardInput> _keyboard;
};

}  // namespace zovra::desktop_bridge
