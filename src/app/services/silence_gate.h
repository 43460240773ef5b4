#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

#include <QByteArray>

#include "app/services/retained_audio.h"

namespace zovra::app {

// Decides, chunk by chunk in capture order, which audio of one recording is kept: every chunk
// whose level is at or above the threshold, and the quiet after it until the hang-over has
// passed since the first quiet chunk. A loud chunk during the hang-over ends it; the next
// quiet chunk begins a new one. A recording begins in silence. The level is the chunk's own
// peak, so the decision never waits for the recorder. The hang-over is counted in audio: what
// is kept depends on what was heard, not on when the loop got to it.
class SilenceGate {
 public:
  static constexpr std::chrono::milliseconds kHangOver{2000};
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
  void quiet();
  void setDetecting(bool detecting);

  double _thresholdDb;
  std::function<void(bool)> _onDetecting;
  bool _detecting = false;
  // Where in the recording the hang-over began (bytes): held from the first quiet chunk, also
  // after it has run out, until a loud chunk drops it.
  std::optional<std::int64_t> _hangOverFrom;
  std::int64_t _heard = 0;  // bytes of audio so far
  RetainedAudio _retained;
  long long _chunks = 0;
};

}  // namespace zovra::app
