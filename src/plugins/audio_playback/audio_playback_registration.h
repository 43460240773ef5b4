/*
 * Declares the hook that binds the playback plugin through a registrar.
 */
#pragma once

namespace zovra::ui {
class PluginRegistrar;
}

namespace zovra::plugins {

void registerAudioPlaybackPlugin(ui::PluginRegistrar& registrar);

}  // namespace zovra::plugins
