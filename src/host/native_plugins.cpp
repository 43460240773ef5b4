#include "host/native_plugins.h"

#include <array>

#include "engine/ui_engine.h"
#include "plugins/audio_capture/audio_capture_registration.h"
#include "plugins/audio_playback/audio_playback_registration.h"
#include "plugins/backend/backend_plugins.h"
#include "plugins/desktop_bridge/desktop_bridge_registration.h"
#include "plugins/display_info/display_info_registration.h"
#include "plugins/engine_handle/engine_handle_registration.h"
#include "plugins/link_opener/link_opener_registration.h"
#include "plugins/network_status/network_status_registration.h"
#include "plugins/relaunch/relaunch_registration.h"
#include "plugins/screen_capture/screen_capture_registration.h"
#include "plugins/update_check/update_check_registration.h"
#include "plugins/window_control/window_control_registration.h"

namespace zovra::host {
namespace {

using RegistrationFunction = void (*)(ui::PluginRegistrar&);

struct NativePlugin {
  const char* name;
  RegistrationFunction registerPlugin;  // null: the registrar is obtained and nothing is registered
};

// Plugins whose implementation has not landed yet keep their place and name in the order.
// Every plugin is bound here, before the first frame; audio, network status and the backend
// kit make their implementation, and load its library, when the application first uses them.
constexpr std::array<NativePlugin, 17> kNativePlugins{{
    {"AudioPlaybackPlugin", plugins::registerAudioPlaybackPlugin},
    {"UpdateCheckPlugin", plugins::registerUpdateCheckPlugin},
    {"BackendFirestorePlugin", backend::registerBackendFirestorePlugin},
    {"NetworkStatusPlugin", plugins::registerNetworkStatusPlugin},
    {"ScreenCapturePlugin", plugins::registerScreenCapturePlugin},
    {"BackendAppCheckPlugin", backend::registerBackendAppCheckPlugin},
    {"BackendAuthPlugin", backend::registerBackendAuthPlugin},
    {"BackendCorePlugin", backend::registerBackendCorePlugin},
    {"BackendStoragePlugin", backend::registerBackendStoragePlugin},
    {"EngineHandlePlugin", engine_handle::registerEngineHandlePlugin},
    {"AudioCapturePlugin", plugins::registerAudioCapturePlugin},
    {"RelaunchPlugin", plugins::registerRelaunchPlugin},
    {"DisplayInfoPlugin", plugins::registerDisplayInfoPlugin},
    {"CrashReporterPlugin", nullptr},
    {"DesktopBridgePlugin", desktop_bridge::registerDesktopBridgePlugin},
    {"LinkOpenerPlugin", plugins::registerLinkOpenerPlugin},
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
