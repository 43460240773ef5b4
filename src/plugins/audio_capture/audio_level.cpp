#include "plugins/audio_capture/audio_level.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace zovra::plugins {

double peakLevelDb(const QByteArray& pcm16, double silentLevelDb) {
  const qsizetype samples = pcm16.size() / 2;
  int peak = 0;
  for (qsizetype i = 0; i < samples; ++i) {
    std::int16_t sample;
    std::memcpy(&sample, pcm16.constData() + i * 2, sizeof sample);
    peak = std::max(peak, std::abs(static_cast<int>(sample)));
  }
  if (peak == 0) return silentLevelDb;
  constexpr double kFullScale = 32768.0;
  return std::max(silentLevelDb, 20.0 * std::log10(peak / kFullScale));
}

}  // namespace zovra::plugins
