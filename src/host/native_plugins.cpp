#include "host/native_plugins.h"

#include <array>

#include "backend/plugins/backend_plugins.h"
#include "engine/ui_engine.h"

namespace zovra::host {
namespace {

using RegistrationFunction = void (*)(ui::PluginRegistrar&);

struct NativePlugin {
  const char* name;
  RegistrationFunction registerPlugin;  // null: the registrar is obtained and nothing is registered
};

// Plugins whose implementation has not landed yet keep their place and name in the order.
constexpr std::array<NativePlugin, 17> kNativePlugins{{
    {"AudioPlaybackPlugin", nullptr},
    {"UpdateCheckPlugin", nullptr},
    {"BackendFirestorePlugin", backend::registerBackendFirestorePlugin},
    {"NetworkStatusPlugin", nullptr},
    {"ScreenCapturePlugin", nullptr},
    {"BackendAppCheckPlugin", backend::registerBackendAppCheckPlugin},
    {"BackendAuthPlugin", backend::registerBackendAuthPlugin},
    {"BackendCorePlugin", backend::registerBackendCorePlugin},
    {"BackendStoragePlugin", backend::registerBackendStoragePlugin},
    {"EngineHandlePlugin", nullptr},
    {"AudioCapturePlugin", nullptr},
    {"RelaunchPlugin", nullptr},
    {"DisplayInfoPlugin", nullptr},
    {"CrashReporterPlugin", nullptr},
    {"DesktopBridgePlugin", nullptr},
    {"LinkOpenerPlugin", nullptr},
    {"WindowControlPlugin", nullptr},
}};

}  // namespace

void registerNativePlugins(ui::UiEngine& engine) {
  for (const auto& plugin : kNativePlugins) {
    ui::PluginRegistrar* registrar = engine.pluginRegistrar(plugin.name);
    if (registrar && plugin.registerPlugin) plugin.registerPlugin(*registrar);
  }
}

}  // namespace zovra::host
