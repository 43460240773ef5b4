#pragma once

#include <optional>

#include "plugins/audio_capture/input_device.h"

namespace zovra::plugins {

enum class AudioEncoder {
  pcm16bits,  // raw signed 16-bit little-endian samples, no container
};

// What the recorder does when the system takes the audio device away for a while.
enum class AudioInterruptionMode {
  pause,
};

// How one recording is to be made. The defaults are the scribe's recording: 16 kHz mono
// 16-bit PCM from the default microphone, exactly as captured.
struct RecordConfig {
  AudioEncoder encoder = AudioEncoder::pcm16bits;
  int sampleRate = 16000;
  int numChannels = 1;
  int bitRate = 128000;
  std::optional<InputDevice> device;  // none: the recorder's default microphone
  bool autoGain = false;
  bool echoCancel = false;
  bool noiseSuppress = false;
  AudioInterruptionMode audioInterruption = AudioInterruptionMode::pause;
  std::optional<int> streamBufferSize;  // bytes; none: the recorder's default

  bool operator==(const RecordConfig&) const = default;
};

}  // namespace zovra::plugins
