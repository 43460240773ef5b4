#pragma once

#include <memory>
#include <optional>

#include <QAudio>
#include <QAudioSink>
#include <QBuffer>

#include "async/scheduler.h"
#include "plugins/audio_playback/audio_playback_plugin.h"
#include "plugins/audio_playback/wav_clip.h"

namespace zovra::plugins {

// Plays WAV audio through Qt Multimedia (PulseAudio on Linux) on the default output.
class QtAudioPlayback final : public AudioPlaybackPlugin {
 public:
  QtAudioPlayback() = default;
  ~QtAudioPlayback() override;
  QtAudioPlayback(const QtAudioPlayback&) = delete;
  QtAudioPlayback& operator=(const QtAudioPlayback&) = delete;

  QCoro::Task<void> play(QByteArray bytes, std::string mimeType) override;
  QCoro::Task<void> stop() override;
  QCoro::Task<void> release() override;
  async::Stream<PlayerState> stateChanges() override;

 private:
  void open(WavClip clip);
  // Ends the sound that plays, if any, and tells listeners how it ended.
  void end(PlayerState how);
  void onStateChanged(QAudio::State state);

  // A sink may end inside its own signal, so it is deleted on a later turn.
  struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
  };

  std::unique_ptr<QAudioSink, DeleteLater> _sink;
  QBuffer* _buffer = nullptr;  // owned by _sink
  async::Timer _drain;
  async::StreamController<PlayerState> _states;
};

}  // namespace zovra::plugins
