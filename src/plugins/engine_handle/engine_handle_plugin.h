#pragma once

#include <QCoro/QCoroTask>

#include "plugins/engine_handle/engine_handles.h"

namespace zovra::engine_handle {

// Gives the application the handle of the engine it runs in, so that a native library it
// talks to directly can reach the same engine and deliver on its loop.
class EngineHandlePlugin {
 public:
  static constexpr const char* kPluginName = "EngineHandlePlugin";
  virtual ~EngineHandlePlugin() = default;

  virtual QCoro::Task<EngineHandle> engineHandle() = 0;
};

}  // namespace zovra::engine_handle
