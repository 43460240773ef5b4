/*
 * Cuts incoming PCM into fixed stretches, carrying a partly filled stretch and its peak across
 * calls, and gives one level per completed stretch.
 */
#include "plugins/audio_capture/level_meter.h"

#include <algorithm>

#include "plugins/audio_capture/audio_level.h"

namespace zovra::plugins {

LevelMeter::LevelMeter(std::chrono::milliseconds interval, double silentLevelDb)
    : _interval(interval), _silentLevelDb(silentLevelDb) {}

std::vector<double> LevelMeter::add(const QByteArray& pcm, int bytesPerSecond) {
  // Whole samples per stretch, so that a stretch never splits one.
  const std::int64_t stretch = std::max<std::int64_t>(2, bytesPerSecond * _interval.count() / 1000 / 2 * 2);
  std::vector<double> readings;
  qsizetype at = 0;
  while (at < pcm.size()) {
    const qsizetype take = static_cast<qsizetype>(std::min<std::int64_t>(stretch - _filled, pcm.size() - at));
    _peak = std::max(_peak, peakMagnitude(pcm.constData() + at, take));
    _filled += take;
    at += take;
    if (_filled == stretch) {
      readings.push_back(levelDb(_peak, _silentLevelDb));
      reset();
    }
  }
  return readings;
}

void LevelMeter::reset() {
  _filled = 0;
  _peak = 0;
}

}  // namespace zovra::plugins
