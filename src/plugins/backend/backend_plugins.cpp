#include "backend/plugins/backend_kit.h"
#include "engine/plugin_library.h"

namespace zovra::backend {

// One kit behind the four services, for as long as any of them is held.
ZOVRA_PLUGIN_IMPLEMENTATION(BackendFirestorePlugin, BackendFirestore) { return BackendKit::shared(); }
ZOVRA_PLUGIN_IMPLEMENTATION(BackendAuthPlugin, BackendAuth) { return BackendKit::shared(); }
ZOVRA_PLUGIN_IMPLEMENTATION(BackendCorePlugin, BackendCore) { return BackendKit::shared(); }
ZOVRA_PLUGIN_IMPLEMENTATION(BackendStoragePlugin, BackendStorage) { return BackendKit::shared(); }

}  // namespace zovra::backend
