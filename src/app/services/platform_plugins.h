#pragma once

#include <memory>

#include "plugins/audio_playback/audio_playback_plugin.h"
#include "plugins/desktop_bridge/desktop_bridge_plugin.h"
#include "plugins/display_info/display_info_plugin.h"
#include "plugins/link_opener/link_opener_plugin.h"
#include "plugins/relaunch/relaunch_plugin.h"
#include "plugins/window_control/window_control_plugin.h"
#include "state/provider.h"

namespace zovra::app {

// The native plugins that screens call, from the engine of uiEngineProvider. Tests register
// their own implementations on the engine, as the host registers the real ones.
extern const state::Provider<std::shared_ptr<plugins::WindowControlPlugin>> windowControlProvider;
extern const state::Provider<std::shared_ptr<plugins::DisplayInfoPlugin>> displayInfoProvider;
extern const state::Provider<std::shared_ptr<plugins::LinkOpenerPlugin>> linkOpenerProvider;
extern const state::Provider<std::shared_ptr<plugins::AudioPlaybackPlugin>> audioPlaybackProvider;
extern const state::Provider<std::shared_ptr<plugins::RelaunchPlugin>> relaunchPluginProvider;
// Hot keys and the clipboard (the desktop bridge).
extern const state::Provider<std::shared_ptr<desktop_bridge::DesktopBridgePlugin>> desktopBridgeProvider;

}  // namespace zovra::app
