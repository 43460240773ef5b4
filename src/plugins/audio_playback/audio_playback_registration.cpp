#include "plugins/audio_playback/audio_playback_registration.h"

#include "engine/plugin_library.h"
#include "engine/plugin_registrar.h"
#include "plugins/audio_playback/audio_playback_plugin.h"

namespace zovra::plugins {

// The implementation brings Qt Multimedia: it loads with the first sound played.
void registerAudioPlaybackPlugin(ui::PluginRegistrar& registrar) {
  registrar.bindOnFirstUse<AudioPlaybackPlugin>(ui::implementationFromLibrary<AudioPlaybackPlugin>("audio_playback"));
}

}  // namespace zovra::plugins
