#include "backend/plugins/backend_auth.h"
#include "backend/plugins/backend_core.h"
#include "backend/plugins/backend_firestore.h"
#include "backend/plugins/backend_storage.h"
#include "engine/plugin_library.h"
#include "engine/plugin_registrar.h"
#include "plugins/backend/backend_plugins.h"

namespace zovra::backend {
namespace {

// The kit brings gRPC, protobuf and TLS: they load when the application first reaches the
// backend (its initialisation), not with the first window.
constexpr const char* kKitLibrary = "backend_plugins";

template <typename Interface>
void bindKit(ui::PluginRegistrar& registrar) {
  registrar.bindOnFirstUse<Interface>(ui::implementationFromLibrary<Interface>(kKitLibrary));
}

}  // namespace

void registerBackendFirestorePlugin(ui::PluginRegistrar& registrar) { bindKit<BackendFirestore>(registrar); }

void registerBackendAppCheckPlugin(ui::PluginRegistrar&) {}

void registerBackendAuthPlugin(ui::PluginRegistrar& registrar) { bindKit<BackendAuth>(registrar); }

void registerBackendCorePlugin(ui::PluginRegistrar& registrar) { bindKit<BackendCore>(registrar); }

void registerBackendStoragePlugin(ui::PluginRegistrar& registrar) { bindKit<BackendStorage>(registrar); }

}  // namespace zovra::backend
