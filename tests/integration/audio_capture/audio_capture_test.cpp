/*
 * Integration tests for PulseAudioCapture, fed through MicFeeder into the "mic" source. Tests that
 * check level timing install an async::ManualScheduler through ScopedScheduler, so level readings
 * follow a clock only the test advances. Posted work is flushed with async::runPendingWork before
 * readings are counted. Beyond bytes, chunks and levels, the tests cover held chunks before
 * subscription, stop and restart, refusal of bad configs, the sound server being killed and
 * restarted through the script named by ZOVRA_PULSE_SERVER, and recording from the server's
 * default source.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <QTest>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "async/blocking_wait.h"
#include "async/loop.h"
#include "async/manual_scheduler.h"
#include "plugins/audio_capture/linux/pulse_audio_capture.h"
#include "support/audio_samples.h"
#include "support/audio_tools.h"
#include "support/mic_feeder.h"

namespace zovra::plugins {
namespace {

using namespace std::chrono_literals;
using zovra::test_support::MicFeeder;
using zovra::test_support::runTool;
using zovra::test_support::speechPcm;

// Level that means silence. loudest falls one below it when nothing was read, so an absent reading
// fails every lower bound.
constexpr double kSilent = AudioCapturePlugin::kSilentLevelDb;

// Selects the "mic" source with every other field at its default; the refusal test varies single
// fields from this.
RecordConfig fromMic() {
  RecordConfig config;
  config.device = InputDevice{"mic", "Test microphone"};
  return config;
}

// Waits for the feeder to write everything; empty when it did.
std::string finishFeeding(const MicFeeder& feeder) {
  // Polls while running Qt events for up to 15 s and returns the feeder's own error, which is
  // empty on success.
  if (!QTest::qWaitFor([&] { return feeder.done(); }, 15000)) return "the feeder is still writing";
  return feeder.error();
}

// Gathers one stream's chunks and error messages. The handlers capture `this`, so the Listener
// must stay where it is while subscribed.
struct Listener {
  QByteArray bytes;
  int chunks = 0;
  std::vector<std::string> errors;
  async::Subscription subscription;

  void listen(const async::Stream<QByteArray>& stream) {
    subscription = stream.subscribe(
        [this](const QByteArray& chunk) {
          bytes += chunk;
          ++chunks;
        },
        [this](std::exception_ptr error) {
          // Rethrowing the exception_ptr recovers the std::exception message the tests compare
          // with.
          try {
            std::rethrow_exception(error);
          } catch (const std::exception& e) {
            errors.emplace_back(e.what());
          }
        });
  }

  // Compares the total received since listen, so callers that feed more than once pass the running
  // total.
  bool receive(qsizetype size, std::chrono::milliseconds limit = 15s) {
    return QTest::qWaitFor([&] { return bytes.size() >= size; }, static_cast<int>(limit.count()));
  }
};

struct Readings {
  std::vector<double> values;
  async::Subscription subscription;

  // Readings are requested every 50 ms of audio; in the tests below, silence readings also come
  // from the manual clock.
  void listen(AudioCapturePlugin& capture) {
    subscription = capture.levelReadings(50ms).subscribe([this](const double& level) { values.push_back(level); });
  }
  // Example: {-20, -6.0} gives -6.0; an empty list gives kSilent - 1.
  double loudest() const { return values.empty() ? kSilent - 1 : *std::max_element(values.begin(), values.end()); }
};

class AudioCapture : public ::testing::Test {
 protected:
  // Releasing frees the source before the next test opens it again.
  void TearDown() override { async::blockingWait(capture->release()); }

  // Feeds `pcm` into the microphone and waits until the listener has it all.
  static void feedAndReceive(const QByteArray& pcm, Listener& listener) {
    // Taking the count before feeding lets one listener be fed several times. For example, a
    // second 0.5 s feed waits for 16000 more bytes, not for 16000 in total.
    const qsizetype before = listener.bytes.size();
    MicFeeder feeder(pcm);
    const bool received = listener.receive(before + pcm.size());
    // The feeder's error is asserted first, so a failed write is reported as such rather than as a
    // short byte count.
    ASSERT_EQ(finishFeeding(feeder), "");
    ASSERT_TRUE(received) << "received " << listener.bytes.size() - before << " of " << pcm.size() << " bytes";
  }

  std::shared_ptr<PulseAudioCapture> capture = std::make_shared<PulseAudioCapture>();
};

struct FedAudio {
  const char* name;
  std::function<QByteArray()> pcm;
  double loudestAtLeast;
  double loudestAtMost;
};

class AudioCaptureOfKnownAudio : public AudioCapture, public ::testing::WithParamInterface<FedAudio> {};

// Readings subscribe before start so that no early reading is lost.
TEST_P(AudioCaptureOfKnownAudio, DeliversExactlyWhatTheMicrophoneHeardInChunksWithItsLevel) {
  const QByteArray pcm = GetParam().pcm();
  Readings readings;
  readings.listen(*capture);
  Listener listener;
  listener.listen(async::blockingWait(capture->startStream(fromMic())));
  feedAndReceive(pcm, listener);

  EXPECT_TRUE(listener.bytes == pcm) << "the recording differs from the fed audio";
  // More than three chunks shows that audio streams during capture.
  EXPECT_GT(listener.chunks, 3) << "audio must stream while it is captured, not arrive at the end";
  EXPECT_TRUE(listener.errors.empty());
  EXPECT_GE(readings.loudest(), GetParam().loudestAtLeast);
  EXPECT_LE(readings.loudest(), GetParam().loudestAtMost);
}

// 16384/32768 gives 20·log10(0.5) ≈ -6.02 dB, hence the -6.3 to -5.9 window. Silence must equal
// kSilent exactly. Speech must fall between -20 and 0 dB.
INSTANTIATE_TEST_SUITE_P(
    Inputs, AudioCaptureOfKnownAudio,
    ::testing::Values(FedAudio{"HalfScaleTone", [] { return zovra::test_support::sinePcm(440, 1.0, 16384); }, -6.3, -5.9},
                      FedAudio{"Silence", [] { return zovra::test_support::silencePcm(1.0); }, kSilent, kSilent},
                      FedAudio{"Speech", speechPcm, -20.0, 0.0}),
    [](const ::testing::TestParamInfo<FedAudio>& info) { return info.param.name; });

TEST_F(AudioCapture, ReadsTheLevelOfEveryStretchOfAudioThenSilenceOnceNoneComesUntilTheRecordingEnds) {
  // With a manual clock, only audio and explicit advance calls can produce readings, so the counts
  // below are exact.
  auto clock = std::make_shared<async::ManualScheduler>();
  async::ScopedScheduler scope(clock);
  Readings readings;
  readings.listen(*capture);  // every 50 ms of audio
  Listener listener;
  listener.listen(async::blockingWait(capture->startStream(fromMic())));
  // Flushes posted work first, so readings already queued on the loop are included in the count.
  auto received = [&] {
    async::runPendingWork();
    return readings.values.size();
  };

  feedAndReceive(zovra::test_support::sinePcm(1000, 0.5, 16384), listener);
  // 0.5 s of audio divided into 50 ms readings gives 10 readings.
  ASSERT_EQ(received(), 10u) << "one reading per 50 ms of audio, however it was chunked";
  for (double reading : readings.values) EXPECT_NEAR(reading, -6.02, 0.1);
  EXPECT_NEAR(async::blockingWait(capture->currentLevel()), -6.02, 0.1);
  feedAndReceive(zovra::test_support::silencePcm(0.5), listener);
  // Another 0.5 s of silence adds 10 readings, the last of them at kSilent.
  ASSERT_EQ(received(), 20u);
  EXPECT_EQ(readings.values.back(), kSilent);
  EXPECT_EQ(async::blockingWait(capture->currentLevel()), kSilent);
  // Amplitude 4096 is 1/8 of full scale: 20·log10(0.125) ≈ -18.06 dB.
  feedAndReceive(zovra::test_support::sinePcm(1000, 0.5, 4096), listener);
  ASSERT_EQ(received(), 30u);
  EXPECT_NEAR(readings.values.back(), -18.06, 0.1);

  // The feed stops: the display falls to silence after two intervals, then reads it every interval.
  clock->advance(99ms);
  // At 99 ms the silence threshold of two 50 ms intervals has not been reached, so the last tone
  // level still stands.
  EXPECT_EQ(received(), 30u);
  EXPECT_NEAR(async::blockingWait(capture->currentLevel()), -18.06, 0.1);
  clock->advance(1ms);
  // At exactly 100 ms without audio, one silence reading is emitted.
  ASSERT_EQ(received(), 31u);
  EXPECT_EQ(readings.values.back(), kSilent);
  clock->advance(100ms);
  // Another 100 ms adds one reading per 50 ms interval, so the count goes from 31 to 33.
  ASSERT_EQ(received(), 33u);
  EXPECT_EQ(readings.values.back(), kSilent);
  EXPECT_EQ(async::blockingWait(capture->currentLevel()), kSilent) << "no audio for 200 ms reads as silence";

  async::blockingWait(capture->stop());
  EXPECT_FALSE(async::blockingWait(capture->isRecording()));
  // Advancing after stop must produce nothing, because the reading timer ends with the recording.
  clock->advance(200ms);
  EXPECT_EQ(received(), 33u) << "no readings while nothing is recorded";
}

// The stream is left unsubscribed while the whole tone is fed.
TEST_F(AudioCapture, KeepsChunksCapturedBeforeTheListenerSubscribes) {
  auto stream = async::blockingWait(capture->startStream(fromMic()));
  const QByteArray tone = zovra::test_support::sinePcm(700, 0.4, 12000);
  {
    MicFeeder feeder(tone);
    ASSERT_EQ(finishFeeding(feeder), "");
  }
  // The level is that of the latest captured audio: once it is the tone's, chunks are held.
  const double toneLevel = 20 * std::log10(12000 / 32768.0);
  // Waiting on the level instead of a fixed delay ties the subscription to the moment the tone has
  // been captured.
  ASSERT_TRUE(QTest::qWaitFor([&] { return std::abs(async::blockingWait(capture->currentLevel()) - toneLevel) < 0.1; },
                              5000));
  Listener listener;
  listener.listen(stream);
  // Posted work only: no audio can come from the server meanwhile, so what arrives was held.
  async::runPendingWork();
  ASSERT_GT(listener.bytes.size(), 0) << "the chunks captured before the subscription were dropped";
  // Held chunks must be the start of the tone; later chunks may still arrive from the server.
  EXPECT_TRUE(tone.startsWith(listener.bytes));
  ASSERT_TRUE(listener.receive(tone.size()));
  EXPECT_TRUE(listener.bytes == tone);
}

// stop with nothing recording, then a double stop, must leave the same recorder able to record
// again.
TEST_F(AudioCapture, StopsHarmlesslyAndRecordsAgainWithTheSameRecorder) {
  async::blockingWait(capture->stop());
  EXPECT_FALSE(async::blockingWait(capture->isRecording()));
  EXPECT_EQ(async::blockingWait(capture->currentLevel()), kSilent);

  Listener first;
  first.listen(async::blockingWait(capture->startStream(fromMic())));
  EXPECT_TRUE(async::blockingWait(capture->isRecording()));
  feedAndReceive(zovra::test_support::sinePcm(500, 0.3, 8000), first);
  async::blockingWait(capture->stop());
  async::blockingWait(capture->stop());
  EXPECT_FALSE(async::blockingWait(capture->isRecording()));

  // Snapshot of the first listener's bytes, used to check that it receives nothing during the
  // second recording.
  const QByteArray firstBytes = first.bytes;
  Listener second;
  second.listen(async::blockingWait(capture->startStream(fromMic())));
  const QByteArray tone = zovra::test_support::sinePcm(900, 0.3, 8000);
  feedAndReceive(tone, second);
  EXPECT_TRUE(second.bytes == tone);
  EXPECT_TRUE(first.bytes == firstBytes) << "a stopped recording must receive nothing more";
}

// A second start without stop must end the first stream, which then receives nothing.
TEST_F(AudioCapture, ANewStartEndsTheRecordingStillRunning) {
  Listener first;
  first.listen(async::blockingWait(capture->startStream(fromMic())));
  Listener second;
  second.listen(async::blockingWait(capture->startStream(fromMic())));
  const QByteArray tone = zovra::test_support::sinePcm(600, 0.3, 8000);
  feedAndReceive(tone, second);
  EXPECT_TRUE(second.bytes == tone);
  EXPECT_TRUE(first.bytes.isEmpty());
}

// Each config breaks one rule; the exact AudioCaptureError text is checked, and isRecording must
// stay false afterwards.
TEST_F(AudioCapture, RefusesToStartRatherThanRecordNothing) {
  struct Case {
    const char* name;
    RecordConfig config;
    std::string message;
  };
  RecordConfig missing = fromMic();
  missing.device = InputDevice{"no-such-source", "USB headset"};
  RecordConfig processed = fromMic();
  processed.echoCancel = true;
  RecordConfig noRate = fromMic();
  noRate.sampleRate = 0;
  const std::vector<Case> cases{
      {"missing device", missing,
       "The microphone \"USB headset\" is not connected. Connect it or choose another microphone in the settings."},
      {"processing asked for", processed,
       "This recorder captures audio unprocessed; gain control, echo cancellation and noise suppression are not "
       "available."},
      {"no sample rate", noRate, "Cannot record 0 Hz with 1 channels: both must be positive."},
  };
  // isRecording is checked after every case, including one that wrongly started.
  for (const auto& c : cases) {
    try {
      async::blockingWait(capture->startStream(c.config));
      ADD_FAILURE() << c.name << ": started";
    } catch (const AudioCaptureError& error) {
      EXPECT_EQ(error.what(), c.message) << c.name;
    }
    EXPECT_FALSE(async::blockingWait(capture->isRecording())) << c.name;
  }
}

TEST_F(AudioCapture, ReportsTheEndOfTheAudioServerOnceKeepsWhatCameBeforeAndRecordsOnceItIsBack) {
  // Path of the script that controls the test sound server; it is used below to kill and restart
  // the server.
  const QString server = qEnvironmentVariable("ZOVRA_PULSE_SERVER");
  ASSERT_FALSE(server.isEmpty()) << "run under scripts/test-env/pulse";
  // The clock stands still, as when the server dies before the display would fall silent.
  auto clock = std::make_shared<async::ManualScheduler>();
  // With the clock frozen, any silence reading after the kill must come from the error path, not
  // from the timeout.
  async::ScopedScheduler scope(clock);
  Readings readings;
  readings.listen(*capture);
  Listener listener;
  listener.listen(async::blockingWait(capture->startStream(fromMic())));
  const QByteArray before = zovra::test_support::sinePcm(440, 0.5, 8000);
  feedAndReceive(before, listener);
  // Flushes queued readings so the tone's level is present before the kill.
  async::runPendingWork();
  ASSERT_FALSE(readings.values.empty());
  // The last reading must be more than 20 dB above silence, so a later kSilent can only come from
  // the fault.
  ASSERT_GT(readings.values.back(), kSilent + 20) << "the tone was heard";

  runTool(server, {"kill"});
  ASSERT_TRUE(QTest::qWaitFor([&] { return !listener.errors.empty(); }, 5000));
  async::runPendingWork();
  // Exactly one error with this message; a second report would show as an extra element.
  EXPECT_EQ(listener.errors,
            std::vector<std::string>{"The connection to the audio system was lost; the recording has stopped."});
  EXPECT_TRUE(listener.bytes == before) << "the audio captured before the end is kept, and nothing else";
  EXPECT_FALSE(async::blockingWait(capture->isRecording()));
  EXPECT_EQ(async::blockingWait(capture->currentLevel()), kSilent);
  EXPECT_EQ(readings.values.back(), kSilent) << "the display reads silence once the server is gone";
  const std::size_t afterFault = readings.values.size();
  // A full second on the frozen clock must add no readings once the recording has ended.
  clock->advance(1s);
  async::runPendingWork();
  EXPECT_EQ(readings.values.size(), afterFault) << "and nothing more, as after any end of a recording";

  // After the server restarts, the same recorder must record again, and the old listener must keep
  // only its earlier bytes.
  runTool(server, {"start"});
  Listener again;
  again.listen(async::blockingWait(capture->startStream(fromMic())));
  const QByteArray after = zovra::test_support::sinePcm(660, 0.5, 8000);
  feedAndReceive(after, again);
  EXPECT_TRUE(again.bytes == after);
  EXPECT_TRUE(listener.bytes == before);
}

TEST_F(AudioCapture, ListsTheMicrophonesAndRecordsFromTheServersDefaultWhenNoneIsChosen) {
  EXPECT_TRUE(async::blockingWait(capture->hasPermission()));
  const std::vector<InputDevice> devices = async::blockingWait(capture->listInputDevices());
  std::vector<std::string> ids;
  for (const auto& device : devices) {
    ids.push_back(device.id);
    EXPECT_FALSE(device.label.empty()) << device.id;
  }
  EXPECT_THAT(ids, ::testing::UnorderedElementsAre("mic", "spk_loop")) << "the speaker's own monitor is no microphone";

  // With no device chosen, the recording must use whatever the server's default source is; here
  // that is set to "mic" so the fed tone is what arrives.
  runTool("pactl", {"set-default-source", "mic"});
  Listener listener;
  listener.listen(async::blockingWait(capture->startStream(RecordConfig{})));
  EXPECT_TRUE(async::blockingWait(capture->isRecording()));
  const QByteArray tone = zovra::test_support::sinePcm(440, 0.3, 8000);
  feedAndReceive(tone, listener);
  // The default is restored before the comparison, so later tests see it even if the check fails.
  runTool("pactl", {"set-default-source", "spk_loop"});
  EXPECT_TRUE(listener.bytes == tone);
}

}  // namespace
}  // namespace zovra::plugins
