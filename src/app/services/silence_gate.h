#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

#include <QByteArray>

#include "app/services/retained_audio.h"
#include "async/scheduler.h"

namespace zovra::app {

// Decides, chunk by chunk in capture order, which audio of one recording is kept: every chunk
// whose level is at or above the threshold, and the quiet after it until the hang-over has
// passed since the first quiet chunk. A loud chunk during the hang-over ends it; the next
// quiet chunk begins a new one. A recording begins in silence. The level is the chunk's own
// peak, so the decision never waits for the recorder. The hang-over is counted in audio: what
// is kept depends on what was heard, not on when the loop got to it. When no audio arrives at
// all (the microphone was suspended or stopped delivering), the clock stands in for it: the
// hang-over runs on from where the audio stopped, the quiet heard and the time without audio
// together making up its 2 s. Audio that then arrives late is counted as audio, never twice.
class SilenceGate {
 public:
  static constexpr std::chrono::milliseconds kHangOver{2000};
  // No audio for this long (two of the level display's readings) means none is coming.
  static constexpr std::chrono::milliseconds kAudioStopsAfter{200};
  // The recording's 16 kHz mono 16-bit samples.
  static constexpr std::int64_t kBytesPerSecond = 32000;

  // `onDetecting` hears whether sound is being detected: false at once, then every change.
  SilenceGate(double thresholdDb, std::function<void(bool detecting)> onDetecting);
  SilenceGate(const SilenceGate&) = delete;
  SilenceGate& operator=(const SilenceGate&) = delete;

  void add(const QByteArray& chunk);

  bool detecting() const { return _detecting; }
  const RetainedAudio& retained() const { return _retained; }
  RetainedAudio& retained() { return _retained; }

 private:
  void heard();
  void quiet(std::int64_t at);
  void audioStopped();
  void close();
  void setDetecting(bool detecting);

  double _thresholdDb;
  std::function<void(bool)> _onDetecting;
  bool _detecting = false;
  // Where in the recording the hang-over began (bytes): held from the first quiet chunk, also
  // after it has run out, until a loud chunk drops it.
  std::optional<std::int64_t> _hangOverFrom;
  std::int64_t _heard = 0;  // bytes of audio so far
  async::Timer _audioStops;       // armed by every chunk while sound is detected
  async::Timer _hangOverOnClock;  // the rest of the hang-over while no audio comes
  RetainedAudio _retained;
  long long _chunks = 0;
};

}  // namespace zovra::app
