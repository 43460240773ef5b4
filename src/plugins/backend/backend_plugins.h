#pragma once

namespace zovra::ui {
class PluginRegistrar;
}

namespace zovra::backend {

// The kit's five plugins, registered by the host under their names. The first four bind the
// process's one BackendKit under their interface; app attestation is registered and has no
// service of its own.
void registerBackendFirestorePlugin(ui::PluginRegistrar& registrar);
void registerBackendAppCheckPlugin(ui::PluginRegistrar& registrar);
void registerBackendAuthPlugin(ui::PluginRegistrar& registrar);
void registerBackendCorePlugin(ui::PluginRegistrar& registrar);
void registerBackendStoragePlugin(ui::PluginRegistrar& registrar);

}  // namespace zovra::backend
