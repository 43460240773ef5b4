/*
 * Tests QtAudioPlayback by playing generated WAV data to the default output while a
 * PulseAudioCapture records the speaker loopback "spk_loop". analyse finds the stretch of loud
 * samples in what was heard and measures its length, RMS and pitch. The player's state changes are
 * collected so that their order can be checked. SetUp subscribes to both before each test, and
 * TearDown releases both objects.
 */
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QTest>
#include <gtest/gtest.h>

#include "async/blocking_wait.h"
#include "async/loop.h"
#include "plugins/audio_capture/linux/pulse_audio_capture.h"
#include "plugins/audio_playback/linux/qt_audio_playback.h"
#include "support/audio_samples.h"

namespace zovra::plugins {
namespace {

using namespace std::chrono_literals;

// The loopback audio is treated as 16 kHz mono 16-bit, so one second is 32000 bytes.
constexpr int kRate = 16000;
constexpr int kLoud = 2000;  // a sample this far from zero is part of the tone, not the quiet around it

// Reads little-endian 16-bit samples two bytes at a time; a trailing odd byte is ignored.
std::vector<std::int16_t> samplesOf(const QByteArray& pcm) {
  std::vector<std::int16_t> samples;
  for (qsizetype at = 0; at + 1 < pcm.size(); at += 2) samples.push_back(qFromLittleEndian<qint16>(pcm.constData() + at));
  return samples;
}

// What the speaker's loopback heard: where the tone was, how loud and at what pitch.
struct Heard {
  double seconds = 0;
  double rms = 0;
  double frequency = 0;
};

// The loud span runs from the first to the last sample with magnitude ≥ kLoud, which excludes the
// quiet before and after the tone. If there are fewer than two such samples, all fields are zero.
Heard analyse(const QByteArray& pcm) {
  const auto samples = samplesOf(pcm);
  size_t first = samples.size();
  size_t last = 0;
  for (size_t i = 0; i < samples.size(); ++i) {
    if (std::abs(samples[i]) < kLoud) continue;
    first = std::min(first, i);
    last = i;
  }
  if (first >= last) return {};
  double energy = 0;
  int rises = 0;
  for (size_t i = first; i <= last; ++i) {
    energy += double(samples[i]) * samples[i];
    // Counting only negative-to-nonnegative crossings gives one per cycle. For example, about 352
    // rises over 0.8 s gives 440 Hz.
    if (i > first && samples[i - 1] < 0 && samples[i] >= 0) ++rises;
  }
  const double seconds = double(last - first) / kRate;
  // For a sine of amplitude 12000, the RMS is 12000/√2 ≈ 8485.
  return {seconds, std::sqrt(energy / double(last - first + 1)), rises / seconds};
}

class AudioPlayback : public ::testing::Test {
 protected:
  void SetUp() override {
    stateSubscription = player->stateChanges().subscribe([this](const PlayerState& state) { states.push_back(state); });
    RecordConfig loopback;
    loopback.device = InputDevice{"spk_loop", "Speaker loopback"};
    loopbackSubscription = async::blockingWait(speakerLoopback->startStream(loopback))
                               .subscribe([this](const QByteArray& chunk) { heard += chunk; });
  }

  void TearDown() override {
    async::blockingWait(player->release());
    async::blockingWait(speakerLoopback->release());
  }

  // The loopback is clocked by the server: once it has delivered `duration` more audio, that
  // much time has passed at the speaker.
  bool hearFor(std::chrono::milliseconds duration) {
    // Example: 300 ms × 16000 × 2 / 1000 = 9600 more bytes.
    const qsizetype until = heard.size() + static_cast<qsizetype>(duration.count()) * kRate * 2 / 1000;
    return QTest::qWaitFor([&] { return heard.size() >= until; }, 10000);
  }

  bool waitForState(PlayerState state, std::chrono::milliseconds limit = 10s) {
    return QTest::qWaitFor([&] { return !states.empty() && states.back() == state; },
                           static_cast<int>(limit.count()));
  }

  std::shared_ptr<QtAudioPlayback> player = std::make_shared<QtAudioPlayback>();
  std::shared_ptr<PulseAudioCapture> speakerLoopback = std::make_shared<PulseAudioCapture>();
  std::vector<PlayerState> states;
  QByteArray heard;
  async::Subscription stateSubscription;
  async::Subscription loopbackSubscription;
};

TEST_F(AudioPlayback, PlaysAWavRecordingToItsEndOnTheDefaultOutput) {
  const QByteArray tone = zovra::test_support::sinePcm(440, 0.8, 12000);
  async::blockingWait(player->play(zovra::test_support::wavFile(tone), "wav"));
  ASSERT_TRUE(waitForState(PlayerState::completed));
  EXPECT_EQ(states, (std::vector<PlayerState>{PlayerState::playing, PlayerState::completed}));
  // Extra listening time lets the end of the tone reach the loopback before it is analysed.
  ASSERT_TRUE(hearFor(300ms));

  const Heard result = analyse(heard);
  EXPECT_NEAR(result.seconds, 0.8, 0.08) << "the whole sound, and only once";
  EXPECT_NEAR(result.frequency, 440, 5);
  EXPECT_NEAR(result.rms, 12000 / std::sqrt(2.0), 500);
}

TEST_F(AudioPlayback, StopEndsTheSoundAtOnceAndAnotherCanFollow) {
  async::blockingWait(player->stop());
  EXPECT_TRUE(states.empty()) << "stopping with nothing playing changes nothing";

  async::blockingWait(player->play(zovra::test_support::wavFile(zovra::test_support::sinePcm(440, 5.0, 12000)), "audio/wav"));
  // Waits until 0.3 s of the 5 s tone has actually been heard, then stops.
  ASSERT_TRUE(QTest::qWaitFor([&] { return analyse(heard).seconds > 0.3; }, 10000));
  async::blockingWait(player->stop());
  ASSERT_TRUE(hearFor(1000ms));
  EXPECT_EQ(states, (std::vector<PlayerState>{PlayerState::playing, PlayerState::stopped}));
  // If more than 1.5 s was heard, the sound kept going after stop.
  EXPECT_LT(analyse(heard).seconds, 1.5);

  async::blockingWait(player->play(zovra::test_support::wavFile(zovra::test_support::sinePcm(440, 0.2, 12000)), "wav"));
  EXPECT_TRUE(waitForState(PlayerState::completed));
}

TEST_F(AudioPlayback, RefusesWhatItCannotPlay) {
  const QByteArray wav = zovra::test_support::wavFile(zovra::test_support::sinePcm(440, 0.2, 12000));
  // WAV bytes labelled as audio/mpeg are refused, and so are bytes that are not audio; neither
  // produces a state change.
  EXPECT_THROW(async::blockingWait(player->play(wav, "audio/mpeg")), AudioPlaybackError);
  EXPECT_THROW(async::blockingWait(player->play(QByteArray("not audio"), "wav")), AudioPlaybackError);
  async::runPendingWork();
  EXPECT_TRUE(states.empty());
}

}  // namespace
}  // namespace zovra::plugins
