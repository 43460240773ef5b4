#include <memory>

#include "engine/plugin_registrar.h"
#include "plugins/audio_playback/audio_playback_registration.h"
#include "plugins/audio_playback/linux/qt_audio_playback.h"

namespace zovra::plugins {

void registerAudioPlaybackPlugin(ui::PluginRegistrar& registrar) {
  registrar.bind<AudioPlaybackPlugin>(std::make_shared<QtAudioPlayback>());
}

}  // namespace zovra::plugins
