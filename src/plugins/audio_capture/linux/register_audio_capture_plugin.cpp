/*
 * Supplies the audio capture plugin to the plugin library as a shared PulseAudioCapture.
 */
#include <memory>

#include "engine/plugin_library.h"
#include "plugins/audio_capture/linux/pulse_audio_capture.h"

namespace zovra::plugins {

ZOVRA_PLUGIN_IMPLEMENTATION(AudioCapturePlugin, AudioCapturePlugin) { return std::make_shared<PulseAudioCapture>(); }

}  // namespace zovra::plugins
