#pragma once

#include <chrono>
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
// peak, so the decision never waits for the recorder.
class SilenceGate {
 public:
  static constexpr std::chrono::milliseconds kHangOver{2000};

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
  // Held from the first quiet chunk, also after it has fired, until a loud chunk drops it.
  std::optional<async::Timer> _hangOver;
  RetainedAudio _retained;
  long long _chunks = 0;
};

}  // namespace zovra::app
