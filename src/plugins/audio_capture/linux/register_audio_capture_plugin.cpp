#include <memory>

#include "engine/plugin_registrar.h"
#include "plugins/audio_capture/audio_capture_registration.h"
#include "plugins/audio_capture/linux/pulse_audio_capture.h"

namespace zovra::plugins {

void registerAudioCapturePlugin(ui::PluginRegistrar& registrar) {
  registrar.bind<AudioCapturePlugin>(std::make_shared<PulseAudioCapture>());
}

}  // namespace zovra::plugins
