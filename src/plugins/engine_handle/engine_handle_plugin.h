#pragma once

#include <QCoro/QCoroTask>

#include "plugins/engine_handle/engine_handles.h"

namespace zovra::ui {
class PluginRegistrar;
}

namespace zovra::engine_handle {

// Gives the application the handle of the engine it runs in, so that a native library it
// talks to directly can reach the same engine and deliver on its loop.
class EngineHandlePlugin {
 public:
  static constexpr const char* kPluginName = "EngineHandlePlugin";
  virtual ~EngineHandlePlugin() = default;

  virtual QCoro::Task<EngineHandle> engineHandle() = 0;
};

// Gives the registrar's engine its handle for as long as the engine runs. Libraries that
// deliver to the engine (the desktop bridge) look the handle up when they register, so this
// registration comes before theirs.
void registerEngineHandlePlugin(ui::PluginRegistrar& registrar);

}  // namespace zovra::engine_handle
