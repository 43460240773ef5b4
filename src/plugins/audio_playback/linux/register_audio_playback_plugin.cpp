/*
 * Supplies the audio playback plugin to the plugin library as a shared QtAudioPlayback.
 */
#include <memory>

#include "engine/plugin_library.h"
#include "plugins/audio_playback/linux/qt_audio_playback.h"

namespace zovra::plugins {

ZOVRA_PLUGIN_IMPLEMENTATION(AudioPlaybackPlugin, AudioPlaybackPlugin) { return std::make_shared<QtAudioPlayback>(); }

}  // namespace zovra::plugins
