/*
 * Asks the engine for one registrar per plugin name, in the table's order. It passes the registrar
 * to that plugin's registration function when both exist.
 */
#include "host/windows/native_plugins.h"

#include <array>

#include "host/windows/plugin_registrations.h"

namespace zovra::host {
namespace {

struct NativePlugin {
  const char* name;
  void (*registerWithRegistrar)(PluginRegistrarHandle);  // null: the registrar is only obtained
};

// The name and the registration function of one plugin, which always go together.
#define ZOVRA_NATIVE_PLUGIN(name) NativePlugin{#name, name##RegisterWithRegistrar}

// ZOVRA_NATIVE_PLUGIN(RelaunchPlugin) expands to {"RelaunchPlugin",
// RelaunchPluginRegisterWithRegistrar}, so the looked-up name and the function cannot drift apart.
constexpr std::array<NativePlugin, 17> kNativePlugins{{
    ZOVRA_NATIVE_PLUGIN(AudioPlaybackPlugin),
    ZOVRA_NATIVE_PLUGIN(UpdateCheckPlugin),
    ZOVRA_NATIVE_PLUGIN(BackendFirestorePlugin),
    ZOVRA_NATIVE_PLUGIN(NetworkStatusPlugin),
    ZOVRA_NATIVE_PLUGIN(ScreenCapturePlugin),
    ZOVRA_NATIVE_PLUGIN(BackendAppCheckPlugin),
    ZOVRA_NATIVE_PLUGIN(BackendAuthPlugin),
    ZOVRA_NATIVE_PLUGIN(BackendCorePlugin),
    ZOVRA_NATIVE_PLUGIN(BackendStoragePlugin),
    ZOVRA_NATIVE_PLUGIN(EngineHandlePlugin),
    ZOVRA_NATIVE_PLUGIN(AudioCapturePlugin),
    ZOVRA_NATIVE_PLUGIN(RelaunchPlugin),
    ZOVRA_NATIVE_PLUGIN(DisplayInfoPlugin),
    NativePlugin{"CrashReporterPlugin", nullptr},
    ZOVRA_NATIVE_PLUGIN(DesktopBridgePlugin),
    ZOVRA_NATIVE_PLUGIN(LinkOpenerPlugin),
    ZOVRA_NATIVE_PLUGIN(WindowControlPlugin),
}};

#undef ZOVRA_NATIVE_PLUGIN

}  // namespace

void RegisterNativePlugins(UiEngineRef engine) {
  for (const NativePlugin& plugin : kNativePlugins) {
    // A null registrar skips the plugin. CrashReporterPlugin's registrar is still requested, but
    // nothing is registered on it.
    PluginRegistrarHandle registrar = UiEngineGetPluginRegistrar(engine, plugin.name);
    if (registrar && plugin.registerWithRegistrar) plugin.registerWithRegistrar(registrar);
  }
}

}  // namespace zovra::host
