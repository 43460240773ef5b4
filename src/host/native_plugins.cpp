#include "host/native_plugins.h"

#include <array>

#include "engine/ui_engine.h"
#include "plugins/display_info/display_info_registration.h"
#include "plugins/window_control/window_control_registration.h"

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
    {"BackendFirestorePlugin", nullptr},
    {"NetworkStatusPlugin", nullptr},
    {"ScreenCapturePlugin", nullptr},
    {"BackendAppCheckPlugin", nullptr},
    {"BackendAuthPlugin", nullptr},
    {"BackendCorePlugin", nullptr},
    {"BackendStoragePlugin", nullptr},
    {"EngineHandlePlugin", nullptr},
    {"AudioCapturePlugin", nullptr},
    {"RelaunchPlugin", nullptr},
    {"DisplayInfoPlugin", plugins::registerDisplayInfoPlugin},
    {"CrashReporterPlugin", nullptr},
    {"DesktopBridgePlugin", nullptr},
    {"LinkOpenerPlugin", nullptr},
    {"WindowControlPlugin", plugins::registerWindowControlPlugin},
}};

}  // namespace

void registerNativePlugins(ui::UiEngine& engine) {
  for (const auto& plugin : kNativePlugins) {
    ui::PluginRegistrar* registrar = engine.pluginRegistrar(plugin.name);
    if (registrar && plugin.registerPlugin) plugin.registerPlugin(*registrar);
  }
}

}  // namespace zovra::host
