/*
 * Checks peakLevelDb on raw 16-bit PCM, then LevelMeter. LevelMeter is fed audio in pieces of any
 * size and yields one peak reading per completed interval. It carries an unfinished interval from
 * one add call to the next, and reset discards it.
 */
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "plugins/audio_capture/audio_capture_plugin.h"
#include "plugins/audio_capture/audio_level.h"
#include "plugins/audio_capture/level_meter.h"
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
  // Each expected level is 20·log10 of the peak magnitude over 32768: 16384 gives -6.02 dB, 1
  // gives -90.31 dB, 8192 gives -12.04 dB.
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

TEST(LevelMeter, ReadsTheLoudestMomentOfEveryIntervalOfAudioHoweverTheAudioIsCut) {
  using namespace std::chrono_literals;
  // 50 ms stretches at 16 kHz: loud, loud, a quiet click in the middle of one, silence, and
  // half a stretch that no reading covers yet.
  QByteArray click = test_support::silencePcm(0.05);
  // 1024/32768 = 1/32, so the click reads 20·log10(1/32) = -30.10 dB.
  const std::int16_t quiet = 1024;
  // Byte 800 is sample 400 of the stretch's 800, its middle.
  std::memcpy(click.data() + 800, &quiet, sizeof quiet);
  // At 16 kHz each 50 ms stretch is 800 samples or 1600 bytes: two loud, the click, silence, then
  // 800 bytes that complete no interval.
  const QByteArray audio = test_support::sinePcm(1000, 0.1, 16384) + click + test_support::silencePcm(0.05) +
                           test_support::sinePcm(1000, 0.025, 16384);
  // The whole audio at once, exactly one stretch per piece, and sizes that cut across stretch
  // boundaries; every size is even, so no piece splits a sample.
  const std::vector<qsizetype> cuts{audio.size(), 1600, 14, 3202, 2};
  for (qsizetype cut : cuts) {
    LevelMeter meter(50ms, kSilent);
    std::vector<double> readings;
    for (qsizetype at = 0; at < audio.size(); at += cut) {
      // 32000 is 16000 samples of 2 bytes.
      for (double reading : meter.add(audio.mid(at, cut), 32000)) readings.push_back(reading);
    }
    ASSERT_EQ(readings.size(), 4u) << "cut every " << cut << " bytes";
    EXPECT_NEAR(readings[0], -6.02, 0.01) << cut;
    EXPECT_NEAR(readings[1], -6.02, 0.01) << cut;
    EXPECT_NEAR(readings[2], -30.10, 0.01) << cut;
    EXPECT_EQ(readings[3], kSilent) << cut;
    meter.reset();
    // If the 800 held bytes survived reset, these 800 more would complete a 1600-byte interval and
    // give a reading.
    EXPECT_EQ(meter.add(test_support::silencePcm(0.025), 32000).size(), 0u) << "the half stretch was forgotten";
  }
}

}  // namespace
}  // namespace zovra::plugins
