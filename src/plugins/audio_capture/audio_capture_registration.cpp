#include "plugins/audio_capture/audio_capture_registration.h"

#include "engine/plugin_library.h"
#include "engine/plugin_registrar.h"
#include "plugins/audio_capture/audio_capture_plugin.h"

namespace zovra::plugins {

// The implementation brings the audio server's client library: it loads when the
// application first reaches the microphone, not with the first window.
void registerAudioCapturePlugin(ui::PluginRegistrar& registrar) {
  registrar.bindOnFirstUse<AudioCapturePlugin>(ui::implementationFromLibrary<AudioCapturePlugin>("audio_capture"));
}

}  // namespace zovra::plugins
