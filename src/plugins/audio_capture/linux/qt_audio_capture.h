/*
 * Declares the Qt Multimedia capture plugin: one QAudioSource per recording, the device it was
 * opened on for the disconnect check, a periodic watch timer, the relay that carries chunks to the
 * returned stream, and the newest peak level. enable_shared_from_this gives levelReadings its weak
 * reference, so an instance must be owned by a shared_ptr.
 */
#pragma once

#include <memory>
#include <optional>

#include <QAudio>
#include <QAudioDevice>
#include <QAudioSource>

#include "async/scheduler.h"

#include "plugins/audio_capture/audio_capture_plugin.h"
#include "plugins/audio_capture/chunk_relay.h"

namespace zovra::plugins {

// The microphone through Qt Multimedia (PulseAudio on Linux). Capture runs on the loop: the
// audio server buffers between reads, so a busy turn loses nothing.
class QtAudioCapture final : public AudioCapturePlugin, public std::enable_shared_from_this<QtAudioCapture> {
 public:
  QtAudioCapture() = default;
  ~QtAudioCapture() override;
  QtAudioCapture(const QtAudioCapture&) = delete;
  QtAudioCapture& operator=(const QtAudioCapture&) = delete;

  QCoro::Task<bool> hasPermission() override;
  QCoro::Task<std::vector<InputDevice>> listInputDevices() override;
  QCoro::Task<bool> isRecording() override;
  QCoro::Task<async::Stream<QByteArray>> startStream(RecordConfig config) override;
  QCoro::Task<double> currentLevel() override;
  async::Stream<double> levelReadings(std::chrono::milliseconds interval) override;
  QCoro::Task<void> stop() override;
  QCoro::Task<void> release() override;

 private:
  static QAudioDevice findDevice(const std::optional<InputDevice>& wanted);
  static QAudioFormat formatFor(const RecordConfig& config);
  void open(const RecordConfig& config);
  void close();
  bool recording() const;
  void readCaptured();
  void onStateChanged(QAudio::State state);
  void checkDeviceStillDelivers();

  std::unique_ptr<QAudioSource> _source;
  QAudioDevice _device;
  QIODevice* _captured = nullptr;  // owned by _source
  async::Timer _deviceWatch;
  // Set by each read that got audio; the device watch reads it and clears it every period.
  bool _capturedSinceWatch = false;
  // Empty before the first start and after release; reads made while it is empty pass nothing on.
  std::optional<ChunkRelay> _relay;
  double _level = kSilentLevelDb;
};

}  // namespace zovra::plugins
