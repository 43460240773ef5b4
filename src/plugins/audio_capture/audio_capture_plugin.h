#pragma once

#include <chrono>
#include <vector>

#include <QByteArray>
#include <QCoro/QCoroTask>

#include "async/stream.h"
#include "plugins/audio_capture/audio_capture_error.h"
#include "plugins/audio_capture/input_device.h"
#include "plugins/audio_capture/record_config.h"

namespace zovra::plugins {

// The microphone. One recording at a time; every call is made on the loop and completes on
// a later turn. Failures to reach or open the microphone are AudioCaptureError.
class AudioCapturePlugin {
 public:
  static constexpr const char* kPluginName = "AudioCapturePlugin";
  // The level reported for digital silence, and while no recording has captured anything.
  static constexpr double kSilentLevelDb = -160.0;

  virtual ~AudioCapturePlugin() = default;

  virtual QCoro::Task<bool> hasPermission() = 0;
  virtual QCoro::Task<std::vector<InputDevice>> listInputDevices() = 0;
  virtual QCoro::Task<bool> isRecording() = 0;

  // Starts recording and gives the captured PCM as chunks, in capture order. Chunks that
  // arrive before the one listener subscribes are kept for it. A recording that is still
  // running ends first. Throws AudioCaptureError rather than start without a microphone.
  // When the recording ends without being asked to (the microphone is gone with nothing to
  // fall back to, the audio system failed) the stream carries one AudioCaptureError saying
  // why, after every chunk captured before, and nothing more.
  virtual QCoro::Task<async::Stream<QByteArray>> startStream(RecordConfig config) = 0;

  // The input level of the most recently captured audio, in decibels below full scale
  // (0 is the loudest possible, kSilentLevelDb is silence); silence once no audio has arrived
  // for more than kLevelGoesStaleAfter.
  virtual QCoro::Task<double> currentLevel() = 0;
  static constexpr std::chrono::milliseconds kLevelGoesStaleAfter{200};

  // While a recording runs, one reading per `interval` of captured audio: the loudest moment
  // of that stretch. When no audio has arrived for more than two intervals (the feed stopped,
  // the source was suspended), a reading of silence every `interval` until audio comes again.
  virtual async::Stream<double> levelReadings(std::chrono::milliseconds interval) = 0;

  // The microphone a running recording continues from after the audio system moved it there:
  // the chosen one went away and the system fell back to another. The recording goes on.
  virtual async::Stream<InputDevice> sourceChanges() = 0;

  // Ends the recording; harmless when none runs. Audio captured until then is still delivered.
  virtual QCoro::Task<void> stop() = 0;

  // Ends any recording and gives the audio device back; a later start opens it anew.
  virtual QCoro::Task<void> release() = 0;
};

}  // namespace zovra::plugins
