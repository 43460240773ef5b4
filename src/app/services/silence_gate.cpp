/*
 * Decides from each audio chunk's peak level whether sound is being heard, and keeps the chunks
 * only while it is. A loud chunk opens the gate. Quiet chunks start a hang-over, measured in bytes
 * from the first quiet one, that closes the gate once it has lasted kHangOver. When chunks stop
 * arriving, a timer takes over and counts both the quiet already heard and the gap since the last
 * chunk. Each change of state goes to the onDetecting callback.
 */
#include "app/services/silence_gate.h"

#include <string>
#include <utility>

#include <QString>

#include "console/console.h"
#include "plugins/audio_capture/audio_capture_plugin.h"
#include "plugins/audio_capture/audio_level.h"

namespace zovra::app {
namespace {

constexpr long long kChunksPerReport = 50;

std::string decibels(double value) { return QString::number(value).toStdString(); }

}  // namespace

SilenceGate::SilenceGate(double thresholdDb, std::function<void(bool)> onDetecting)
    : _thresholdDb(thresholdDb), _onDetecting(std::move(onDetecting)) {
  // Reports false at once, so the watcher starts from silence before any chunk arrives.
  setDetecting(false);
}

void SilenceGate::add(const QByteArray& chunk) {
  // The byte offset where this chunk starts serves as the time of the quiet.
  const std::int64_t at = _heard;
  _heard += chunk.size();
  if (++_chunks % kChunksPerReport == 0) {
    console::printLine("--- [REC] Received 50 chunks (approx " + std::to_string(_heard) + " bytes) ---");
  }
  _hangOverOnClock.cancel();
  const double level = plugins::peakLevelDb(chunk, plugins::AudioCapturePlugin::kSilentLevelDb);
  // A threshold that is not a number must not silence the recording: only a definite
  // "below" counts as quiet.
  if (level < _thresholdDb) {
    quiet(at);
  } else {
    heard();
  }
  // The milliseconds of kHangOver become bytes through kBytesPerSecond. Because the check uses the
  // chunk's start, the chunk that closes the gate is not retained.
  if (_detecting && _hangOverFrom && at - *_hangOverFrom >= kHangOver.count() * kBytesPerSecond / 1000) close();
  if (_detecting) {
    _retained.append(chunk);
    // Armed again on each retained chunk, so it fires only after kAudioStopsAfter passes with no
    // chunk.
    _audioStops = async::scheduler().callAfter(kAudioStopsAfter, [this] { audioStopped(); });
  } else {
    _audioStops.cancel();
  }
}

void SilenceGate::heard() {
  _hangOverFrom.reset();
  // Any loud chunk ends the quiet run. Only the change from silence is reported and logged.
  if (_detecting) return;
  setDetecting(true);
  console::printLine("--- [REC] Sound detected (Above " + decibels(_thresholdDb) + " dB)");
}

void SilenceGate::quiet(std::int64_t at) {
  if (_detecting && !_hangOverFrom) _hangOverFrom = at;
}

// The time since the last chunk counts as quiet, as does the quiet heard before it.
void SilenceGate::audioStopped() {
  if (!_detecting) return;
  if (!_hangOverFrom) _hangOverFrom = _heard;
  // The bytes of quiet already heard become milliseconds. What is left of the hang-over also takes
  // off the time the timer has already waited.
  const std::chrono::milliseconds quietHeard((_heard - *_hangOverFrom) * 1000 / kBytesPerSecond);
  const std::chrono::milliseconds left = kHangOver - quietHeard - kAudioStopsAfter;
  if (left <= std::chrono::milliseconds::zero()) {
    close();
  } else {
    _hangOverOnClock = async::scheduler().callAfter(left, [this] { close(); });
  }
}

void SilenceGate::close() {
  setDetecting(false);
  console::printLine("--- [REC] Silence detected (Below " + decibels(_thresholdDb) + " dB)");
}

void SilenceGate::setDetecting(bool detecting) {
  _detecting = detecting;
  if (_onDetecting) _onDetecting(detecting);
}

}  // namespace zovra::app
