#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

#include <QByteArray>

namespace zovra::plugins {

// Turns captured audio into level readings counted in audio, not on the clock: one reading
// per `interval` of audio, the loudest moment of that stretch in decibels below full scale.
// A display fed this way shows every stretch once, however the audio was cut into chunks,
// and costs no wake-ups of its own while audio arrives.
class LevelMeter {
 public:
  LevelMeter(std::chrono::milliseconds interval, double silentLevelDb);

  // The readings that `pcm` (16-bit samples, `bytesPerSecond` of them a second) completes.
  std::vector<double> add(const QByteArray& pcm, int bytesPerSecond);

  // Forgets the stretch begun so far, as when a recording ends.
  void reset();

 private:
  std::chrono::milliseconds _interval;
  double _silentLevelDb;
  std::int64_t _filled = 0;  // bytes of the current stretch
  int _peak = 0;             // its loudest sample so far
};

}  // namespace zovra::plugins
