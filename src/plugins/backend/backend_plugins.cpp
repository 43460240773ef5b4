#include "plugins/backend/backend_plugins.h"

#include "backend/plugins/backend_kit.h"
#include "engine/plugin_registrar.h"

namespace zovra::backend {

void registerBackendFirestorePlugin(ui::PluginRegistrar& registrar) {
  registrar.bind<BackendFirestore>(BackendKit::shared());
}

void registerBackendAppCheckPlugin(ui::PluginRegistrar&) {}

void registerBackendAuthPlugin(ui::PluginRegistrar& registrar) {
  registrar.bind<BackendAuth>(BackendKit::shared());
}

void registerBackendCorePlugin(ui::PluginRegistrar& registrar) {
  registrar.bind<BackendCore>(BackendKit::shared());
}

void registerBackendStoragePlugin(ui::PluginRegistrar& registrar) {
  registrar.bind<BackendStorage>(BackendKit::shared());
}

}  // namespace zovra::backend
