/*
 * Integration tests for QtAudioCapture against a running sound server. Known PCM (generated tones,
 * silence, or synthesized speech) is written into the "mic" source through a MicFeeder. A Listener
 * subscribed to the stream from startStream collects what arrives, and a Readings object collects
 * the level readings. The tests compare the received bytes, the chunk count, the errors and the
 * levels with what was fed. Each test gets a fresh QtAudioCapture from the fixture, and TearDown
 * releases it. Other tests cover stopping and restarting, refusing bad configs, a source vanishing
 * mid-recording, device listing, and an opt-in CPU benchmark.
 */
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/resource.h>

#include <QFile>
#include <QMediaDevices>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "async/blocking_wait.h"
#include "mic_feeder.h"
#include "plugins/audio_capture/linux/qt_audio_capture.h"
#include "support/audio_samples.h"

namespace zovra::plugins {
namespace {

using namespace std::chrono_literals;
using zovra::test_support::MicFeeder;

// The level the plugin reports for silence. Readings::loudest falls one below it when no reading
// came, so a missing reading fails even the Silence case, whose bounds are both kSilent.
constexpr double kSilent = AudioCapturePlugin::kSilentLevelDb;

// Selects the test server's "mic" source and leaves every other RecordConfig field at its default;
// the refusal test changes one field at a time from here.
RecordConfig fromMic() {
  RecordConfig config;
  config.device = InputDevice{"mic", "Test microphone"};
  return config;
}

// Runs an external tool synchronously, giving it up to 20 s to finish.
void run(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  // A timeout, a crash or a nonzero exit all throw with the tool's stderr, so a missing or failing
  // tool stops the test instead of yielding empty audio.
  if (!process.waitForFinished(20000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    throw std::runtime_error(program.toStdString() + " failed: " + process.readAllStandardError().toStdString());
  }
}

// Spoken words as a microphone would give them: espeak-ng's voice resampled to 16 kHz mono.
QByteArray speechPcm() {
  // The static makes the synthesis run once per process, and every Speech case shares the bytes.
  // The temporary directory is deleted when the lambda returns, after the file has been read.
  static const QByteArray pcm = [] {
    QTemporaryDir dir;
    run("espeak-ng", {"-w", dir.filePath("speech.wav"), "The patient has had chest pain since this morning."});
    // Headerless raw output holds only sample bytes, so the result can be compared byte for byte
    // with the captured stream.
    run("sox", {dir.filePath("speech.wav"), "-r", "16000", "-c", "1", "-b", "16", "-e", "signed-integer", "-t", "raw",
                dir.filePath("speech.raw")});
    QFile raw(dir.filePath("speech.raw"));
    if (!raw.open(QIODevice::ReadOnly)) throw std::runtime_error("sox wrote no speech");
    return raw.readAll();
  }();
  return pcm;
}

// Waits for the feeder to write everything; empty when it did.
std::string finishFeeding(const MicFeeder& feeder) {
  // qWaitFor keeps processing Qt events while it polls, for up to 15 s. On success it returns the
  // feeder's own error text, which is empty when writing succeeded, so ASSERT_EQ(..., "") prints
  // whatever went wrong.
  if (!QTest::qWaitFor([&] { return feeder.done(); }, 15000)) return "the feeder is still writing";
  return feeder.error();
}

// Accumulates every chunk and error of one stream. The handlers capture `this`, so a Listener must
// not be moved or copied while its subscription is alive.
struct Listener {
  QByteArray bytes;
  int chunks = 0;
  std::vector<std::string> errors;
  async::Subscription subscription;

  // Assigning replaces any earlier subscription held in this Listener.
  void listen(const async::Stream<QByteArray>& stream) {
    subscription = stream.subscribe(
        [this](const QByteArray& chunk) {
          bytes += chunk;
          ++chunks;
        },
        [this](std::exception_ptr error) {
          // Errors arrive as exception_ptr; rethrowing recovers the std::exception message that
          // the tests compare against.
          try {
            std::rethrow_exception(error);
          } catch (const std::exception& e) {
            errors.emplace_back(e.what());
          }
        });
  }

  // Counts all bytes received since listen, not only new ones. qWaitFor takes an int number of
  // milliseconds.
  bool receive(qsizetype size, std::chrono::milliseconds limit = 15s) {
    return QTest::qWaitFor([&] { return bytes.size() >= size; }, static_cast<int>(limit.count()));
  }
};

// Collects level readings, in dB, requested every 50 ms.
struct Readings {
  std::vector<double> values;
  async::Subscription subscription;

  void listen(AudioCapturePlugin& capture) {
    subscription = capture.levelReadings(50ms).subscribe([this](const double& level) { values.push_back(level); });
  }
  // Example: readings {-40, -6.1, -12} give -6.1; no readings give kSilent - 1.
  double loudest() const { return values.empty() ? kSilent - 1 : *std::max_element(values.begin(), values.end()); }
};

class AudioCapture : public ::testing::Test {
 protected:
  // Blocks until the recorder has let go of its device, so the next test can open the same source.
  void TearDown() override { async::blockingWait(capture->release()); }

  // Feeds `pcm` into the microphone and waits until the listener has it all.
  static void feedAndReceive(const QByteArray& pcm, Listener& listener) {
    // The feeder starts writing while the listener waits. Its error is asserted before the byte
    // count, so a feeder failure shows its own message rather than a short-count message.
    MicFeeder feeder(pcm);
    const bool received = listener.receive(pcm.size());
    ASSERT_EQ(finishFeeding(feeder), "");
    ASSERT_TRUE(received) << "received " << listener.bytes.size() << " of " << pcm.size() << " bytes";
  }

  std::shared_ptr<QtAudioCapture> capture = std::make_shared<QtAudioCapture>();
};

// One parameter set: `name` becomes the test-name suffix, `pcm` builds the audio lazily, and the
// two bounds limit the loudest reading in dB.
struct FedAudio {
  const char* name;
  std::function<QByteArray()> pcm;
  double loudestAtLeast;
  double loudestAtMost;
};

class AudioCaptureOfKnownAudio : public AudioCapture, public ::testing::WithParamInterface<FedAudio> {};

// The readings subscribe before the recording starts, so the first level readings are not missed.
TEST_P(AudioCaptureOfKnownAudio, DeliversExactlyWhatTheMicrophoneHeardInChunksWithItsLevel) {
  const QByteArray pcm = GetParam().pcm();
  Readings readings;
  readings.listen(*capture);
  Listener listener;
  listener.listen(async::blockingWait(capture->startStream(fromMic())));
  feedAndReceive(pcm, listener);

  EXPECT_TRUE(listener.bytes == pcm) << "the recording differs from the fed audio";
  // More than three chunks shows that data is delivered during capture rather than in one block at
  // the end.
  EXPECT_GT(listener.chunks, 3) << "audio must stream while it is captured, not arrive at the end";
  EXPECT_TRUE(listener.errors.empty());
  EXPECT_GE(readings.loudest(), GetParam().loudestAtLeast);
  EXPECT_LE(readings.loudest(), GetParam().loudestAtMost);
}

// The half-scale tone has amplitude 16384 of 32768, so 20·log10(0.5) ≈ -6.02 dB, hence the -6.3 to
// -5.9 window. Digital silence must read exactly kSilent. Speech only needs to land between -20
// and 0 dB.
INSTANTIATE_TEST_SUITE_P(
    Inputs, AudioCaptureOfKnownAudio,
    ::testing::Values(FedAudio{"HalfScaleTone", [] { return zovra::test_support::sinePcm(440, 1.0, 16384); }, -6.3, -5.9},
                      FedAudio{"Silence", [] { return zovra::test_support::silencePcm(1.0); }, kSilent, kSilent},
                      FedAudio{"Speech", speechPcm, -20.0, 0.0}),
    [](const ::testing::TestParamInfo<FedAudio>& info) { return info.param.name; });

// Feeds loud, then silent, then loud audio into one recording and checks the current level after
// each, then checks that stopping ends both the level and the readings.
TEST_F(AudioCapture, CurrentLevelFollowsTheInputFromLoudToSilentAndReadingsEndWithTheRecording) {
  Readings readings;
  readings.listen(*capture);
  Listener listener;
  listener.listen(async::blockingWait(capture->startStream(fromMic())));

  const QByteArray tone = zovra::test_support::sinePcm(1000, 0.5, 16384);
  feedAndReceive(tone, listener);
  // A 16384-amplitude sine reads about -6.02 dB, as in the parameterized half-scale case.
  EXPECT_NEAR(async::blockingWait(capture->currentLevel()), -6.02, 0.1);

  feedAndReceive(zovra::test_support::silencePcm(0.5), listener);
  EXPECT_EQ(async::blockingWait(capture->currentLevel()), kSilent);

  feedAndReceive(tone, listener);
  async::blockingWait(capture->stop());
  EXPECT_FALSE(async::blockingWait(capture->isRecording()));
  // After stop, the current level returns to kSilent even though the last audio fed was loud.
  EXPECT_EQ(async::blockingWait(capture->currentLevel()), kSilent) << "no level is heard once the recording ends";
  const auto readingsAtStop = readings.values.size();
  EXPECT_GT(readingsAtStop, 5u);
  // 200 ms is four 50 ms intervals, enough for readings to appear if they were still running.
  QTest::qWait(200);
  EXPECT_EQ(readings.values.size(), readingsAtStop) << "no readings while nothing is recorded";
}

// The stream is taken but left unsubscribed until the whole tone has been fed and another 300 ms
// has passed. The listener must still get every byte, so chunks captured before a subscriber
// exists are held.
TEST_F(AudioCapture, KeepsChunksCapturedBeforeTheListenerSubscribes) {
  auto stream = async::blockingWait(capture->startStream(fromMic()));
  const QByteArray tone = zovra::test_support::sinePcm(700, 0.4, 12000);
  {
    MicFeeder feeder(tone);
    ASSERT_EQ(finishFeeding(feeder), "");
  }
  QTest::qWait(300);
  Listener listener;
  listener.listen(stream);
  ASSERT_TRUE(listener.receive(tone.size()));
  EXPECT_TRUE(listener.bytes == tone);
}

// Calling stop with nothing recorded, and calling it twice, must leave the recorder usable for a
// second recording.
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

  const QByteArray firstBytes = first.bytes;
  Listener second;
  second.listen(async::blockingWait(capture->startStream(fromMic())));
  const QByteArray tone = zovra::test_support::sinePcm(900, 0.3, 8000);
  feedAndReceive(tone, second);
  EXPECT_TRUE(second.bytes == tone);
  // The first listener's bytes are snapshotted before the second recording, to show it gets
  // nothing more.
  EXPECT_TRUE(first.bytes == firstBytes) << "a stopped recording must receive nothing more";
}

// Starting again without stopping must end the first stream: the first listener receives nothing
// of the tone fed afterwards.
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

// Each config is invalid in one way. startStream must throw AudioCaptureError with the exact
// message, and isRecording must stay false.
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
  for (const auto& c : cases) {
    try {
      async::blockingWait(capture->startStream(c.config));
      ADD_FAILURE() << c.name << ": started";
    } catch (const AudioCaptureError& error) {
      EXPECT_EQ(error.what(), c.message) << c.name;
    }
    // Checked for every case, including one that wrongly started, so no recording is left running.
    EXPECT_FALSE(async::blockingWait(capture->isRecording())) << c.name;
  }
}

// spk_loop is a module-remap-source over spk.monitor. Unloading the module removes the source
// while it is recording.
TEST_F(AudioCapture, ReportsAMicrophoneUnpluggedWhileRecordingAndStops) {
  RecordConfig loopback;
  loopback.device = InputDevice{"spk_loop", "Speaker loopback"};
  Listener listener;
  listener.listen(async::blockingWait(capture->startStream(loopback)));
  // 3200 bytes is 100 ms at the 32000 bytes per second the benchmark expects, proof that the
  // recording is live before the source is removed.
  ASSERT_TRUE(listener.receive(3200, 5s));

  run("pactl", {"unload-module", "module-remap-source"});
  const bool reported = QTest::qWaitFor([&] { return !listener.errors.empty(); }, 5000);
  // The module is reloaded before any assertion, so the source is back for later tests even if
  // this one fails.
  run("pactl", {"load-module", "module-remap-source", "source_name=spk_loop", "master=spk.monitor"});
  const bool back = QTest::qWaitFor(
      [] {
        const auto inputs = QMediaDevices::audioInputs();
        return std::any_of(inputs.begin(), inputs.end(), [](const QAudioDevice& d) { return d.id() == "spk_loop"; });
      },
      5000);
  ASSERT_TRUE(reported);
  ASSERT_TRUE(back) << "the loopback source did not come back for the tests that follow";
  // The label in the message comes from the server's description of the source, not from the label
  // given in the config.
  EXPECT_EQ(listener.errors.front(),
            "The microphone \"Remapped Monitor of Null Output\" (spk_loop) was disconnected; the recording has stopped.");
  EXPECT_FALSE(async::blockingWait(capture->isRecording()));
}

// Besides listing devices, this test checks that an empty RecordConfig still records.
TEST_F(AudioCapture, ListsTheServersSourcesAndRecordsFromTheDefaultOneWhenNoneIsChosen) {
  EXPECT_TRUE(async::blockingWait(capture->hasPermission()));
  const std::vector<InputDevice> devices = async::blockingWait(capture->listInputDevices());
  std::vector<std::string> ids;
  for (const auto& device : devices) {
    ids.push_back(device.id);
    EXPECT_FALSE(device.label.empty()) << device.id;
  }
  EXPECT_THAT(ids, ::testing::UnorderedElementsAre("mic", "spk_loop"));

  // Qt picks the first source it lists; whichever that is, it delivers: the loopback runs on
  // the server's clock and the microphone is fed.
  Listener listener;
  listener.listen(async::blockingWait(capture->startStream(RecordConfig{})));
  EXPECT_TRUE(async::blockingWait(capture->isRecording()));
  MicFeeder feeder(zovra::test_support::sinePcm(440, 0.3, 8000));
  EXPECT_TRUE(listener.receive(3200, 5s));
  EXPECT_EQ(finishFeeding(feeder), "");
}

// User plus system CPU time of the whole process in seconds, so it includes the test's own threads
// as well as the capture's.
double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Not part of the suite: run with --gtest_also_run_disabled_tests --gtest_filter='*Benchmark*'.
// Records a minute from the loopback source, which the server clocks like a real microphone,
// with a level reader attached as the recording display has, and prints the process's CPU time.
TEST_F(AudioCapture, DISABLED_BenchmarkCpuTimeOfOneMinuteOfCapture) {
  RecordConfig loopback;
  loopback.device = InputDevice{"spk_loop", "Speaker loopback"};
  Readings readings;
  readings.listen(*capture);
  Listener listener;
  // Sampled just before startStream, so the one-minute figure covers starting, recording and
  // stopping.
  const double before = cpuSeconds();
  listener.listen(async::blockingWait(capture->startStream(loopback)));
  QTest::qWait(60000);
  async::blockingWait(capture->stop());
  const double spent = cpuSeconds() - before;
  std::printf("one minute of capture: %.3f s CPU (user+sys, whole process), %.2f%% of one core, %d chunks, %lld bytes\n",
              spent, spent / 60 * 100, listener.chunks, static_cast<long long>(listener.bytes.size()));
  // 55 × 32000 = 1,760,000 bytes: at least 55 of the 60 seconds must have arrived.
  EXPECT_GT(listener.bytes.size(), 55 * 32000);
}

}  // namespace
}  // namespace zovra::plugins
