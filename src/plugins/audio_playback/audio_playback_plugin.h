#pragma once

#include <string>

#include <QByteArray>
#include <QCoro/QCoroTask>

#include "async/stream.h"
#include "plugins/audio_playback/audio_playback_error.h"

namespace zovra::plugins {

enum class PlayerState {
  playing,
  stopped,    // ended early by stop, release or the next play
  completed,  // played to the end
};

// Plays a sound on the default output. One sound at a time; every call is made on the loop
// and completes on a later turn.
class AudioPlaybackPlugin {
 public:
  static constexpr const char* kPluginName = "AudioPlaybackPlugin";

  virtual ~AudioPlaybackPlugin() = default;

  // Starts playing `bytes`, a file of the given type ("wav" or "audio/wav"), in place of any
  // sound still playing; completes once it plays. Throws AudioPlaybackError when the bytes
  // cannot be played.
  virtual QCoro::Task<void> play(QByteArray bytes, std::string mimeType) = 0;

  // Ends the sound; harmless when none plays.
  virtual QCoro::Task<void> stop() = 0;

  // Ends the sound and gives the output device back; a later play opens it anew.
  virtual QCoro::Task<void> release() = 0;

  virtual async::Stream<PlayerState> stateChanges() = 0;
};

}  // namespace zovra::plugins
