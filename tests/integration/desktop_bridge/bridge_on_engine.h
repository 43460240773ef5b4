#pragma once

#include <memory>

#include "engine/ui_engine.h"
#include "plugins/desktop_bridge/desktop_bridge_plugin.h"

namespace zovra::desktop_bridge {

// The desktop bridge as the host registers it: on a running engine, after the engine-handle
// plugin. Each one is a client of the X server of its own.
class BridgeOnEngine {
 public:
  BridgeOnEngine();

  DesktopBridgePlugin& bridge() const { return *_bridge; }

 private:
  std::shared_ptr<ui::UiEngine> _engine;
  std::shared_ptr<DesktopBridgePlugin> _bridge;
};

}  // namespace zovra::desktop_bridge
