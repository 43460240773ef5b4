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
  setDetecting(false);
}

void SilenceGate::add(const QByteArray& chunk) {
  if (++_chunks % kChunksPerReport == 0) {
    console::printLine("--- [REC] Received 50 chunks (approx " + std::to_string(_chunks * chunk.size()) + " bytes) ---");
  }
  const double level = plugins::peakLevelDb(chunk, plugins::AudioCapturePlugin::kSilentLevelDb);
  // A threshold that is not a number must not silence the recording: only a definite
  // "below" counts as quiet.
  if (level < _thresholdDb) {
    quiet();
  } else {
    heard();
  }
  if (_detecting && _hangOverFrom && _heard - *_hangOverFrom >= kHangOver.count() * kBytesPerSecond / 1000) {
    setDetecting(false);
    console::printLine("--- [REC] Silence detected (Below " + decibels(_thresholdDb) + " dB)");
  }
  if (_detecting) _retained.append(chunk);
  _heard += chunk.size();
}

void SilenceGate::heard() {
  _hangOverFrom.reset();
  if (_detecting) return;
  setDetecting(true);
  console::printLine("--- [REC] Sound detected (Above " + decibels(_thresholdDb) + " dB)");
}

void SilenceGate::quiet() {
  if (_detecting && !_hangOverFrom) _hangOverFrom = _heard;
}

void SilenceGate::setDetecting(bool detecting) {
  _detecting = detecting;
  if (_onDetecting) _onDetecting(detecting);
}

}  // namespace zovra::app
