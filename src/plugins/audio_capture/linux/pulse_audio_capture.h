#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "plugins/audio_capture/audio_capture_plugin.h"
#include "async/scheduler.h"
#include "plugins/audio_capture/chunk_relay.h"
#include "plugins/audio_capture/level_meter.h"
#include "plugins/audio_capture/linux/pulse_connection.h"
#include "plugins/audio_capture/linux/pulse_recording.h"

namespace zovra::plugins {

// The microphone through the audio server's own client library (PulseAudio, or PipeWire's
// PulseAudio service), served by the application's loop. The server sends about 100 ms of
// audio at a time and buffers while the loop is busy, so a busy turn loses nothing.
class PulseAudioCapture final : public AudioCapturePlugin, public std::enable_shared_from_this<PulseAudioCapture> {
 public:
  PulseAudioCapture() = default;
  ~PulseAudioCapture() override;
  PulseAudioCapture(const PulseAudioCapture&) = delete;
  PulseAudioCapture& operator=(const PulseAudioCapture&) = delete;

  QCoro::Task<bool> hasPermission() override;
  QCoro::Task<std::vector<InputDevice>> listInputDevices() override;
  QCoro::Task<bool> isRecording() override;
  QCoro::Task<async::Stream<QByteArray>> startStream(RecordConfig config) override;
  QCoro::Task<double> currentLevel() override;
  async::Stream<double> levelReadings(std::chrono::milliseconds interval) override;
  async::Stream<InputDevice> sourceChanges() override { return _sourceChanges.stream(); }
  QCoro::Task<void> stop() override;
  QCoro::Task<void> release() override;

 private:
  // One subscriber of the level readings.
  struct LevelReader {
    LevelReader(async::StreamSink<double> sink, std::chrono::milliseconds interval);
    async::StreamSink<double> sink;
    std::chrono::milliseconds interval;
    LevelMeter meter;
    async::Timer audioStops;  // armed while audio is expected
    async::Timer silence;     // readings of silence while none comes
  };

  QCoro::Task<PulseSource> chosenSource(std::optional<InputDevice> wanted);
  QCoro::Task<void> reportMove(std::uint64_t attempt, std::string sourceName);
  static void expectAudio(const std::shared_ptr<LevelReader>& reader);
  void endReadings();
  PulseRecording::Listener listenerFor(std::uint64_t attempt);
  bool current(std::uint64_t attempt) const { return attempt == _generation; }
  void captured(QByteArray pcm);
  void close();
  bool recording() const { return _recording && _recording->recording(); }

  PulseConnection _connection;
  std::unique_ptr<PulseRecording> _recording;
  std::optional<ChunkRelay> _relay;
  int _bytesPerSecond = 0;
  double _level = kSilentLevelDb;
  async::Timer _levelGoesStale;
  std::vector<std::shared_ptr<LevelReader>> _levelReaders;
  async::StreamController<InputDevice> _sourceChanges;
  // Every start, stop and release begins a new generation; a start that finds a newer one was ended.
  std::uint64_t _generation = 0;
};

}  // namespace zovra::plugins
