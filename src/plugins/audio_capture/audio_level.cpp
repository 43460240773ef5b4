/*
 * Measures the peak of 16-bit PCM and turns it into decibels below full scale, floored at the
 * caller's silent level.
 */
#include "plugins/audio_capture/audio_level.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace zovra::plugins {

int peakMagnitude(const char* pcm16, qsizetype bytes) {
  int peak = 0;
  // Steps one whole sample at a time: a 5-byte buffer reads samples at 0 and 2 and skips the last
  // byte.
  for (qsizetype at = 0; at + 1 < bytes; at += 2) {
    std::int16_t sample;
    std::memcpy(&sample, pcm16 + at, sizeof sample);
    peak = std::max(peak, std::abs(static_cast<int>(sample)));
  }
  return peak;
}

double levelDb(int peakMagnitude, double silentLevelDb) {
  if (peakMagnitude == 0) return silentLevelDb;
  constexpr double kFullScale = 32768.0;
  // A peak of 16384 gives 20·log10(0.5), about -6.02 dB; 32768, from sample -32768, gives 0.
  return std::max(silentLevelDb, 20.0 * std::log10(peakMagnitude / kFullScale));
}

double peakLevelDb(const QByteArray& pcm16, double silentLevelDb) {
  return levelDb(peakMagnitude(pcm16.constData(), pcm16.size()), silentLevelDb);
}

}  // namespace zovra::plugins
