/*
 * Checks peakLevelDb on raw 16-bit PCM: the largest sample magnitude over 32768, in decibels, with
 * the given silent level for empty or all-zero input.
 */
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "plugins/audio_capture/audio_capture_plugin.h"
#include "plugins/audio_capture/audio_level.h"
#include "support/audio_samples.h"

namespace zovra::plugins {
namespace {

constexpr double kSilent = AudioCapturePlugin::kSilentLevelDb;

// Copies the samples' bytes in the machine's own byte order, 2 bytes each.
QByteArray samples(std::vector<std::int16_t> values) {
  QByteArray pcm(static_cast<qsizetype>(values.size() * 2), Qt::Uninitialized);
  std::memcpy(pcm.data(), values.data(), values.size() * 2);
  return pcm;
}

TEST(AudioLevel, IsThePeakInDecibelsOfFullScale) {
  struct Case {
    const char* name;
    QByteArray pcm;
    double expected;
  };
  // 16384/32768 = 0.5 gives 20·log10(0.5) = -6.02 dB, a magnitude of 1 gives -90.31 dB, 8192 gives
  // -12.04 dB and -32768 reaches full scale at 0 dB; a lone trailing byte is not read as a sample.
  const std::vector<Case> cases{
      {"nothing", QByteArray(), kSilent},
      {"digital silence", test_support::silencePcm(0.1), kSilent},
      {"most negative sample", samples({0, -32768, 100}), 0.0},
      {"half scale", samples({-5, 16384, 3}), -6.0206},
      {"least step", samples({0, -1, 0}), -90.309},
      {"half-scale sine", test_support::sinePcm(440, 0.1, 16384), -6.0206},
      {"trailing half sample ignored", samples({8192}) + QByteArray(1, '\x7f'), -12.0412},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(peakLevelDb(c.pcm, kSilent), c.expected, 0.01) << c.name;
  }
}

}  // namespace
}  // namespace zovra::plugins
