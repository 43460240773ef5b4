/*
 * Gives a registered engine a numbered handle for as long as the plugin object lives.
 * RegisteredEngineHandle adds the engine to the handle table when constructed and removes it when
 * destroyed, so the entry lasts exactly as long as the registrar keeps the binding.
 */
#include <memory>

#include "async/loop.h"
#include "engine/plugin_registrar.h"
#include "plugins/engine_handle/engine_handle_plugin.h"
#include "plugins/engine_handle/engine_handle_registration.h"
#include "plugins/engine_handle/engine_handle_table.h"

namespace zovra::engine_handle {
namespace {

// Bound in the engine's registrar, so it ends with the engine and takes the handle with it.
class RegisteredEngineHandle final : public EngineHandlePlugin {
 public:
  explicit RegisteredEngineHandle(ui::UiEngine& engine) : _handle(addEngine(engine)) {}
  ~RegisteredEngineHandle() override { removeEngine(_handle); }
  RegisteredEngineHandle(const RegisteredEngineHandle&) = delete;
  RegisteredEngineHandle& operator=(const RegisteredEngineHandle&) = delete;

  QCoro::Task<EngineHandle> engineHandle() override {
    // Copied before the suspension, so the answer does not read this object after the turn.
    const EngineHandle handle = _handle;
    co_await async::nextTurn();
    co_return handle;
  }

 private:
  EngineHandle _handle;
};

}  // namespace

void registerEngineHandlePlugin(ui::PluginRegistrar& registrar) {
  registrar.bind<EngineHandlePlugin>(std::make_shared<RegisteredEngineHandle>(registrar.engine()));
}

}  // namespace zovra::engine_handle
