#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QCoro/QCoroTask>

#include "app/services/recording_status.h"
#include "app/services/silence_gate.h"
#include "async/stream.h"
#include "async/subscription.h"
#include "plugins/audio_capture/audio_capture_plugin.h"
#include "state/ref.h"

namespace zovra::app {

class RecorderDetecting;

// Records one microphone as 16 kHz mono 16-bit PCM, keeps only the sound above the user's
// silence threshold plus the hang-over after it, and hands the kept audio out as one WAV
// buffer when the recording stops. One recording at a time; the recorder is reused for each.
class AudioRecordService : public std::enable_shared_from_this<AudioRecordService> {
 public:
  static constexpr int kSampleRate = 16000;
  static constexpr std::chrono::milliseconds kLevelInterval{100};

  // Holds the detection state for as long as the service lives, so that the gate keeps its
  // meaning whether or not a view watches it.
  AudioRecordService(state::Ref ref, std::shared_ptr<plugins::AudioCapturePlugin> recorder);
  AudioRecordService(const AudioRecordService&) = delete;
  AudioRecordService& operator=(const AudioRecordService&) = delete;

  // Starts recording from `device`, or from the recorder's default microphone. Fails with
  // AudioCaptureError when the microphone cannot be used. A stop that arrives before the
  // start has finished ends it: it then returns without recording.
  QCoro::Task<void> start(std::optional<plugins::InputDevice> device);

  // Ends the recording: the WAV file of everything kept since the start, or none when
  // nothing was kept or nothing was recording. A recording cut short by a fault still gives
  // what was kept before it; status() says why it was cut short.
  QCoro::Task<std::optional<QByteArray>> stop();

  // What happened to the current or last recording that nobody asked for; also the value of
  // recordingStatusProvider.
  const RecordingStatus& status() const;

  // The microphones in the recorder's order.
  QCoro::Task<std::vector<plugins::InputDevice>> getMicrophones();

  // The recorder's input level in decibels below full scale while recording: one reading per
  // kLevelInterval of audio, and silence every kLevelInterval once no audio comes.
  const async::Stream<double>& inputLevels() const { return _levels; }

  // Ends any recording and gives the microphone back.
  void dispose();

  // The 44-byte header of a 16 kHz mono 16-bit PCM WAV file with `dataLength` bytes of
  // samples; lengths are written modulo 2^32.
  static QByteArray createWavHeader(std::int64_t dataLength);

 private:
  bool superseded(std::uint64_t attempt) const { return attempt != _generation; }
  QCoro::Task<void> abandon(std::uint64_t attempt);
  void listen(const async::Stream<QByteArray>& chunks);
  void interrupted(std::exception_ptr error);
  void continuesFrom(const plugins::InputDevice& microphone);
  void endListening();
  void setDetecting(bool detecting);

  state::Ref _ref;
  std::shared_ptr<plugins::AudioCapturePlugin> _recorder;
  std::shared_ptr<RecorderDetecting> _detecting;
  std::shared_ptr<RecordingStatusNotifier> _status;
  async::Stream<double> _levels;
  async::Subscription _chunks;
  async::Subscription _sourceChanges;
  std::unique_ptr<SilenceGate> _gate;
  // Every start and stop begins a new generation; a start that finds a newer one was ended.
  std::uint64_t _generation = 0;
  // The start that last asked the recorder for a stream, and so owns what it records.
  std::uint64_t _streamOwner = 0;
};

}  // namespace zovra::app
