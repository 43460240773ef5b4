/*
 * Defines one provider per native plugin, and each one gets its plugin the same way: it reads the
 * UI engine from uiEngineProvider and asks the engine for the plugin of its type. Each provider
 * has the keepAlive lifetime and a name of its own.
 */
#include "app/services/platform_plugins.h"

#include "app/services/ui_engine_provider.h"

namespace zovra::app {

// Every provider below is built by this template. Only the plugin type and the name differ between
// them.
template <typename Plugin>
static state::Provider<std::shared_ptr<Plugin>> pluginProvider(const char* name) {
  return state::Provider<std::shared_ptr<Plugin>>(name, state::Lifetime::keepAlive, [](state::Ref ref) {
    // The lookup reads uiEngineProvider through ref, so the plugin is whatever the engine in that
    // provider has registered for this type.
    return ref.read(uiEngineProvider)->template plugin<Plugin>();
  });
}

const state::Provider<std::shared_ptr<plugins::WindowControlPlugin>> windowControlProvider =
    pluginProvider<plugins::WindowControlPlugin>("windowControlProvider");
const state::Provider<std::shared_ptr<plugins::DisplayInfoPlugin>> displayInfoProvider =
    pluginProvider<plugins::DisplayInfoPlugin>("displayInfoProvider");
const state::Provider<std::shared_ptr<plugins::LinkOpenerPlugin>> linkOpenerProvider =
    pluginProvider<plugins::LinkOpenerPlugin>("linkOpenerProvider");
const state::Provider<std::shared_ptr<plugins::AudioPlaybackPlugin>> audioPlaybackProvider =
    pluginProvider<plugins::AudioPlaybackPlugin>("audioPlaybackProvider");
const state::Provider<std::shared_ptr<plugins::RelaunchPlugin>> relaunchPluginProvider =
    pluginProvider<plugins::RelaunchPlugin>("relaunchPluginProvider");
const state::Provider<std::shared_ptr<desktop_bridge::DesktopBridgePlugin>> desktopBridgeProvider =
    pluginProvider<desktop_bridge::DesktopBridgePlugin>("desktopBridgeProvider");

}  // namespace zovra::app
