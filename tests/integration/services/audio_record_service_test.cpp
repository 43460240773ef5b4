/*
 * Tests the recording service against the real audio capture plugin in a fixture engine. Sound is
 * played into a test microphone at real pace, and some tests also use the audio server's tools to
 * kill the server, suspend a source or remove a device. A RecorderProbe sits in the engine in
 * place of the plugin: it passes every call on, notes each delivered chunk, and lets a test refuse
 * permission or stop mid-call. The gate test works out from the fed audio and the chunk boundaries
 * which windows the WAV must hold, and finds where the kept bytes lie in the fed audio.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QTemporaryDir>
#include <QTest>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/services/audio_recorder_providers.h"
#include "app/services/device_preferences_providers.h"
#include "app/services/preferences_store_provider.h"
#include "app/services/recorder_detecting.h"
#include "app/services/recording_status.h"
#include "app/services/ui_engine_provider.h"
#include "async/blocking_wait.h"
#include "async/loop.h"
#include "async/manual_scheduler.h"
#include "plugins/audio_capture/audio_capture_registration.h"
#include "state/container.h"
#include "support/audio_samples.h"
#include "support/audio_tools.h"
#include "support/fixture_engine.h"
#include "support/mic_feeder.h"

namespace zovra::app {
namespace {

using namespace std::chrono_literals;
using plugins::AudioCaptureError;
using plugins::AudioCapturePlugin;
using plugins::InputDevice;
using test_support::MicFeeder;
using test_support::numberedPcm;
using test_support::runTool;
using test_support::silencePcm;
using test_support::sinePcm;

// The device every recording here uses unless a test picks another; "mic" is also the source id
// given to pactl.
const InputDevice kMic{"mic", "Test microphone"};
// 16,000 samples a second of 2-byte mono samples, so 32,000 bytes hold one second.
constexpr qsizetype kBytesPerSecond = 32000;

// index counts samples, not bytes. memcpy reads the two bytes in the host's byte order without an
// aligned pointer.
std::int16_t sampleAt(const QByteArray& pcm, qsizetype index) {
  std::int16_t sample;
  std::memcpy(&sample, pcm.constData() + index * 2, sizeof sample);
  return sample;
}

// Adds faint noise (about -58 dB, far below any threshold) so that every stretch of the fed
// audio is unique and what the recorder kept can be found in it.
QByteArray withNoise(QByteArray pcm) {
  // A fixed seed gives the same noise for the same audio on every run.
  std::uint32_t state = 12345;
  for (qsizetype i = 0; i < pcm.size() / 2; ++i) {
    state = state * 1103515245u + 12345u;
    // The noise runs from -40 to 40 inclusive.
    const int noise = static_cast<int>((state >> 16) % 81) - 40;
    // Clamping keeps a full-scale sample plus noise from wrapping around the int16 range.
    const auto sample = static_cast<std::int16_t>(std::clamp(sampleAt(pcm, i) + noise, -32768, 32767));
    std::memcpy(pcm.data() + i * 2, &sample, sizeof sample);
  }
  return pcm;
}

// A stretch of the fed audio, in bytes from its start.
struct Stretch {
  qsizetype begin;
  qsizetype end;
};

// Where the kept audio stands in the fed audio: each run that continues the fed audio is one
// stretch, and the stretches must come in the order in which they were fed.
std::vector<Stretch> locate(const QByteArray& kept, const QByteArray& fed) {
  // A 64-byte probe (32 samples) is long enough, thanks to the added noise, to match just one
  // place in the fed audio; near the end of kept audio the probe is shorter.
  constexpr qsizetype kProbe = 64;
  std::vector<Stretch> stretches;
  qsizetype at = 0;
  qsizetype searchFrom = 0;
  while (at < kept.size()) {
    // Searching only after the previous stretch makes the kept audio line up in order; a repeated
    // or reordered stretch is not found and throws.
    const qsizetype begin = fed.indexOf(kept.mid(at, kProbe), searchFrom);
    if (begin < 0) throw std::runtime_error("kept audio at byte " + std::to_string(at) + " was not fed, or not in order");
    qsizetype length = 0;
    // Extends byte by byte while kept and fed agree. A stretch ends where the gate skipped fed
    // audio. For example, kept = fed[0,1000) followed by fed[5000,6000) gives {0,1000} and
    // {5000,6000}.
    while (at + length < kept.size() && begin + length < fed.size() && kept[at + length] == fed[begin + length]) {
      ++length;
    }
    stretches.push_back({begin, begin + length});
    at += length;
    searchFrom = begin + length;
  }
  return stretches;
}

// The stretches of sound in `fed`: from the first sample at or above the threshold to the end
// of the last one, stretches parted by less than the hang-over being one.
std::vector<Stretch> soundIn(const QByteArray& fed, double thresholdDb) {
  // Two seconds of audio, 64,000 bytes.
  const qsizetype hangOver = 2 * kBytesPerSecond;
  std::vector<Stretch> stretches;
  // -1 means no sound yet; the pause is then taken as the whole length, so the first sound always
  // opens a stretch.
  qsizetype lastSound = -1;
  for (qsizetype i = 0; i < fed.size() / 2; ++i) {
    const int magnitude = std::abs(static_cast<int>(sampleAt(fed, i)));
    // Zero samples are skipped because log10(0) is minus infinity. Level is in dB of full scale: a
    // magnitude of 16384 is 20·log10(0.5), about -6.02 dB, and the -58 dB noise never counts.
    if (magnitude == 0 || 20 * std::log10(magnitude / 32768.0) < thresholdDb) continue;
    const qsizetype at = i * 2;
    const qsizetype pause = lastSound < 0 ? fed.size() : at - lastSound;
    // Whether a pause of about the hang-over parts two stretches depends on where the chunks
    // end; the audio avoids such pauses.
    if (pause > hangOver * 3 / 4 && pause < hangOver * 13 / 10) {
      throw std::runtime_error("the fed audio pauses for about the hang-over at byte " + std::to_string(at));
    }
    // A pause longer than the hang-over opens a new stretch, and the next line fills in its end.
    if (pause > hangOver) stretches.push_back({at, 0});
    // end is one sample, 2 bytes, past the latest loud sample.
    stretches.back().end = at + 2;
    lastSound = at;
  }
  return stretches;
}

// What the gate keeps of each stretch of sound, given where the recorder's chunks ended: from
// the start of the chunk that holds its first sound to the end of the chunk in which the
// hang-over runs out, counted in audio from the end of the chunk that holds its last sound.
std::vector<Stretch> keptWindows(const std::vector<Stretch>& sound, const std::vector<qsizetype>& chunkEnds) {
  // The hang-over matches the one in soundIn, so both agree on where stretches split.
  const qsizetype hangOver = 2 * kBytesPerSecond;
  const qsizetype total = chunkEnds.empty() ? 0 : chunkEnds.back();
  // Start of the chunk that holds byte at: the last chunk end at or before it, or 0 for the first
  // chunk.
  auto chunkStart = [&](qsizetype at) {
    auto end = std::upper_bound(chunkEnds.begin(), chunkEnds.end(), at);
    return end == chunkEnds.begin() ? 0 : *std::prev(end);
  };
  // End of the chunk that holds byte at: the first chunk end after it, or the total when at lies
  // past the last chunk, so a window never runs past the recording.
  auto chunkEnd = [&](qsizetype at) {
    auto end = std::upper_bound(chunkEnds.begin(), chunkEnds.end(), at);
    return end == chunkEnds.end() ? total : *end;
  };
  std::vector<Stretch> windows;
  for (const Stretch& stretch : sound) {
    // Say chunks end every 3200 bytes and the last sound byte is 10000. That chunk ends at 12800,
    // the hang-over runs out at 12800 + 63999 = 76799, and that chunk ends at 76800.
    windows.push_back({chunkStart(stretch.begin), chunkEnd(chunkEnd(stretch.end - 1) + hangOver - 1)});
  }
  return windows;
}

// Passes every call on to the real recorder and notes the audio it delivers, chunk by chunk; a
// test may deny the permission, or act at the moment a call begins.
class RecorderProbe final : public AudioCapturePlugin {
 public:
  // Every call it does not intercept is forwarded unchanged to _real.
  explicit RecorderProbe(std::shared_ptr<AudioCapturePlugin> real) : _real(std::move(real)) {}

  // When false, hasPermission still asks the real plugin but returns false.
  bool permitted = true;
  // Called with the call's name before the real call is made, in hasPermission, isRecording and
  // startStream, so a test can issue a stop while the start is under way.
  std::function<void(const std::string& call)> onCall;
  // What the latest recording delivered, and where each of its chunks ended.
  QByteArray delivered;
  // Cumulative byte offsets in ascending order, the last equal to delivered.size(). keptWindows
  // relies on this order for its binary searches.
  std::vector<qsizetype> chunkEnds;

  QCoro::Task<bool> hasPermission() override {
    called("hasPermission");
    const bool granted = co_await _real->hasPermission();
    co_return granted && permitted;
  }
  QCoro::Task<std::vector<InputDevice>> listInputDevices() override { return _real->listInputDevices(); }
  QCoro::Task<bool> isRecording() override {
    called("isRecording");
    return _real->isRecording();
  }
  QCoro::Task<async::Stream<QByteArray>> startStream(plugins::RecordConfig config) override {
    called("startStream");
    // The real call is made before the await, so a failure of the start reaches the service
    // unchanged.
    auto starting = _real->startStream(std::move(config));
    const async::Stream<QByteArray> chunks = co_await starting;
    // Both are cleared on each start, so they describe only the latest recording.
    delivered.clear();
    chunkEnds.clear();
    // Each chunk passes on unchanged after it is noted; the lambda captures this, so the probe
    // must outlive the stream.
    co_return chunks.map([this](const QByteArray& chunk) {
      delivered += chunk;
      chunkEnds.push_back(delivered.size());
      return chunk;
    });
  }
  QCoro::Task<double> currentLevel() override { return _real->currentLevel(); }
  async::Stream<double> levelReadings(std::chrono::milliseconds interval) override {
    return _real->levelReadings(interval);
  }
  async::Stream<InputDevice> sourceChanges() override { return _real->sourceChanges(); }
  QCoro::Task<void> stop() override { return _real->stop(); }
  QCoro::Task<void> release() override { return _real->release(); }

 private:
  // Does nothing when no test has set onCall.
  void called(const std::string& call) {
    if (onCall) onCall(call);
  }

  std::shared_ptr<AudioCapturePlugin> _real;
};

class Recording : public ::testing::Test {
 protected:
  // The real plugin is registered and kept as capture, then the probe is bound over it. The app's
  // engine uses the probe, while capture lets a test ask the real recorder directly.
  void SetUp() override {
    engine = test_support::startFixtureEngine(FIXTURE_APP_MODULE);
    plugins::registerAudioCapturePlugin(*engine->pluginRegistrar(AudioCapturePlugin::kPluginName));
    capture = engine->plugin<AudioCapturePlugin>();
    probe = std::make_shared<RecorderProbe>(capture);
    engine->pluginRegistrar(AudioCapturePlugin::kPluginName)->bind<AudioCapturePlugin>(probe);
    // Preferences live in a temporary folder, so each test starts without stored settings.
    store = std::make_shared<PreferencesStore>(folder.filePath("preferences.ini"));
  }

  void TearDown() override {
    // The container goes first so the service ends before the real recorder is released.
    root.reset();
    async::blockingWait(capture->release());
  }

  // The container is built on first use, so a test can write preferences, such as the threshold,
  // before the service exists.
  std::shared_ptr<AudioRecordService> service() {
    if (!root) {
      root = state::Container::create(
          {uiEngineProvider.overrideWithValue(engine.get()), preferencesStoreProvider.overrideWithValue(store)});
    }
    return root->read(audioRecorderProvider);
  }

  // Asks the real plugin, bypassing the probe, so no onCall fires.
  bool recorderIsRecording() { return async::blockingWait(capture->isRecording()); }

  // Plays `pcm` into the microphone at its real pace and waits until the service has all of it.
  void feed(const QByteArray& pcm) {
    // Waits relative to what was already delivered, so feed can be called several times in one
    // recording.
    const qsizetype before = probe->delivered.size();
    MicFeeder feeder(pcm);
    // The timeout is the audio's length plus 10 s, because the feeder plays at real pace.
    const auto seconds = static_cast<int>(pcm.size() / kBytesPerSecond);
    ASSERT_TRUE(QTest::qWaitFor([&] { return feeder.done(); }, (seconds + 10) * 1000));
    ASSERT_EQ(feeder.error(), "");
    ASSERT_TRUE(QTest::qWaitFor([&] { return probe->delivered.size() >= before + pcm.size(); }, 5000))
        << "the recorder delivered " << probe->delivered.size() - before << " of " << pcm.size() << " bytes";
    // Lets the service handle the last delivered chunks before the test reads its state.
    async::runPendingWork();
  }

  QTemporaryDir folder;
  std::shared_ptr<PreferencesStore> store;
  std::shared_ptr<ui::UiEngine> engine;
  std::shared_ptr<AudioCapturePlugin> capture;
  // Stands for the recorder in the application's engine.
  std::shared_ptr<RecorderProbe> probe;
  std::shared_ptr<state::Container> root;
};

struct Consultation {
  const char* name;
  std::function<QByteArray()> audio;
  // Written to the preferences when set; when empty the built-in threshold is used, which the test
  // takes to be -30 dB.
  std::optional<double> storedThreshold;
  // How many stretches of sound soundIn must find, checked before recording so that a wrong audio
  // set-up fails early.
  std::size_t stretches;
};

class RecordingOfAConsultation : public Recording, public ::testing::WithParamInterface<Consultation> {};

TEST_P(RecordingOfAConsultation, KeepsExactlyTheSoundAndItsHangOverInOrderAsOneWavFile) {
  const Consultation& consultation = GetParam();
  // Written before service() builds the container.
  if (consultation.storedThreshold) async::blockingWait(store->writeDouble("silenceThreshold", *consultation.storedThreshold));
  const QByteArray fed = withNoise(consultation.audio());
  const std::vector<Stretch> sound = soundIn(fed, consultation.storedThreshold.value_or(-30));
  ASSERT_EQ(sound.size(), consultation.stretches);

  auto recorder = service();
  std::vector<bool> detecting;
  auto view = root->listen(recorderDetectingProvider, [&](const bool&, const bool& now) { detecting.push_back(now); });
  async::blockingWait(recorder->start(kMic));
  feed(fed);
  const std::optional<QByteArray> wav = async::blockingWait(recorder->stop());

  // The capture path is checked whole first, so a loss there is not mistaken for the gate's doing.
  ASSERT_TRUE(probe->delivered == fed) << "the recorder delivered the fed audio, whole and in order";
  ASSERT_TRUE(wav.has_value());
  // Skips the 44-byte WAV header.
  const QByteArray kept = wav->mid(44);
  EXPECT_TRUE(*wav == test_support::wavFile(kept)) << "a 16 kHz mono 16-bit PCM header for exactly the kept audio";
  // Throws, failing the test, when the kept bytes are not fed audio in order.
  const std::vector<Stretch> found = locate(kept, fed);
  const std::vector<Stretch> expected = keptWindows(sound, probe->chunkEnds);
  ASSERT_EQ(found.size(), expected.size());
  for (std::size_t i = 0; i < found.size(); ++i) {
    EXPECT_EQ(found[i].begin, expected[i].begin) << "stretch " << i << " begins with the chunk of its first sound";
    EXPECT_EQ(found[i].end, expected[i].end) << "stretch " << i << " ends with the chunk in which the hang-over ran out";
  }
  std::vector<bool> expectedDetecting{false};
  // One false first, then a true and a false for each window; two windows give {false, true,
  // false, true, false}.
  for (std::size_t i = 0; i < expected.size(); ++i) expectedDetecting.insert(expectedDetecting.end(), {true, false});
  EXPECT_EQ(detecting, expectedDetecting);
}

INSTANTIATE_TEST_SUITE_P(
    Audio, RecordingOfAConsultation,
    ::testing::Values(
        // The middle tone (-26 dB) is sound to the built-in threshold but not to the stored -20 dB.
        Consultation{"ToneBurstsAtTheStoredThreshold",
                     [] {
                       // At -20 dB the 1600-amplitude tone (about -26 dB) is not sound. The 880 Hz
                       // tone then comes 4.3 s after the 660 Hz one, more than the hang-over,
                       // while the 1.2 s pause joins the first two tones: 2 stretches.
                       return silencePcm(1.0) + sinePcm(440, 0.8, 16384) + silencePcm(1.2) + sinePcm(660, 0.6, 16384) +
                              silencePcm(3.0) + sinePcm(550, 0.8, 1600) + silencePcm(0.5) +
                              sinePcm(880, 0.5, 16384) + silencePcm(3.0);
                     },
                     -20.0, 2},
        Consultation{"SpeechAtTheBuiltInThreshold",
                     [] { return silencePcm(1.0) + test_support::speechPcm() + silencePcm(3.0); }, std::nullopt, 1}),
    [](const ::testing::TestParamInfo<Consultation>& info) { return info.param.name; });

TEST_F(Recording, PrintsItsStepsAndGivesTheMicrophoneBackWhenTheContainerEnds) {
  // Capture starts before the service is built, so its construction line is included. The exact
  // text also shows that the stop without a start printed nothing.
  testing::internal::CaptureStdout();
  auto recorder = service();
  EXPECT_EQ(async::blockingWait(recorder->stop()), std::nullopt) << "a stop without a start";
  EXPECT_FALSE(root->read(recorderDetectingProvider));
  async::blockingWait(recorder->start(kMic));
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "AudioRecordService building\n"
            "--- [REC] AudioRecordService starting ---\n"
            "--- [REC] Confirm recorder state: false ---\n"
            "--- [REC] Requesting startStream ---\n"
            "--- [REC] Stream started: true ---\n"
            "--- [REC] Stream listener connected ---\n");
  EXPECT_TRUE(recorderIsRecording());
  // Ending the container must release the microphone; runPendingWork lets that finish before the
  // check.
  root.reset();
  async::runPendingWork();
  EXPECT_FALSE(recorderIsRecording());
}

TEST_F(Recording, ShowsTheInputLevelAndListsTheMicrophones) {
  auto recorder = service();
  const auto microphones = async::blockingWait(root->future(microphonesProvider));
  std::vector<std::string> ids;
  for (const auto& microphone : microphones) ids.push_back(microphone.id);
  EXPECT_THAT(ids, ::testing::UnorderedElementsAre("mic", "spk_loop"));

  std::vector<double> shown;
  auto display = root->listen(recorderAmplitudeProvider, [&](const auto&, const state::AsyncValue<double>& now) {
    if (now.hasValue()) shown.push_back(*now.value());
  });
  async::blockingWait(recorder->start(kMic));
  feed(sinePcm(1000, 0.6, 16384));
  async::blockingWait(recorder->stop());
  ASSERT_FALSE(shown.empty());
  // The level shown is dB plus 100: a 16384 amplitude is 20·log10(0.5), about -6.02 dB, so 93.98.
  EXPECT_NEAR(*std::max_element(shown.begin(), shown.end()), 100 - 6.02, 0.1) << "-6 dB shows as 94";
}

TEST_F(Recording, StartFailsWhenTheMicrophoneCannotBeUsed) {
  struct Row {
    const char* name;
    bool permitted;
    InputDevice device;
    std::string error;
  };
  const std::vector<Row> rows{
      {"microphone not connected", true, {"no-such-source", "USB headset"},
       "The microphone \"USB headset\" is not connected. Connect it or choose another microphone in the settings."},
      {"no permission", false, kMic,
       "Zovra may not use the microphone. Allow microphone access for Zovra and start the recording again."},
  };
  auto recorder = service();
  for (const auto& row : rows) {
    // The first row keeps permission, so only the unknown device makes the start fail.
    probe->permitted = row.permitted;
    try {
      async::blockingWait(recorder->start(row.device));
      ADD_FAILURE() << row.name << ": started";
    } catch (const AudioCaptureError& error) {
      EXPECT_EQ(error.what(), row.error) << row.name;
    }
    EXPECT_FALSE(recorderIsRecording()) << row.name;
    // After a failed start there is nothing to stop, and stop yields no audio.
    EXPECT_EQ(async::blockingWait(recorder->stop()), std::nullopt) << row.name;
  }
}

// A stop arriving during any step of the start, including the second isRecording check, must let
// the start return without throwing and leave the microphone off.
TEST_F(Recording, AStopDuringTheStartEndsItWithTheMicrophoneOff) {
  struct Row {
    std::string call;  // the recorder call under way when the stop arrives
    int occurrence;
  };
  const std::vector<Row> rows{{"hasPermission", 1}, {"isRecording", 1}, {"startStream", 1}, {"isRecording", 2}};
  auto recorder = service();
  for (const auto& row : rows) {
    const std::string name = row.call + " #" + std::to_string(row.occurrence);
    int seen = 0;
    // Holds the stop task only once the hook has fired inside the chosen call.
    std::optional<QCoro::Task<std::optional<QByteArray>>> stopping;
    probe->onCall = [&](const std::string& call) {
      if (call == row.call && ++seen == row.occurrence) stopping.emplace(recorder->stop());
    };
    EXPECT_NO_THROW(async::blockingWait(recorder->start(kMic))) << name;
    // Cleared before waiting on the stop, so later recorder calls cannot start another stop.
    probe->onCall = {};
    ASSERT_TRUE(stopping.has_value()) << name;
    EXPECT_EQ(async::blockingWait(std::move(*stopping)), std::nullopt) << name;
    async::runPendingWork();
    EXPECT_FALSE(recorderIsRecording()) << name << ": the microphone stayed on";
    EXPECT_FALSE(root->read(recorderDetectingProvider)) << name;
  }

  // After all rows, a normal recording still works.
  async::blockingWait(recorder->start(kMic));
  feed(sinePcm(440, 0.5, 16384));
  const auto wav = async::blockingWait(recorder->stop());
  ASSERT_TRUE(wav.has_value()) << "the next recording works";
  // 0.5 s of tone is at least 16,000 bytes after the header.
  EXPECT_GE(wav->size(), 44 + kBytesPerSecond / 2);
}

// The faults of a physician's laptop in the middle of a consultation.

TEST_F(Recording, OutlivesTheAudioServerKeepsEverySampleBeforeItsEndAndSaysWhyOnce) {
  const QString server = qEnvironmentVariable("ZOVRA_PULSE_SERVER");
  // Runs only where this variable names the audio server's control script.
  ASSERT_FALSE(server.isEmpty()) << "run under scripts/test-env/pulse";
  // The tests that follow need a server, whatever happens here.
  struct Restart {
    QString server;
    // Restarts the server when the block is left, even when an assertion returns early. An
    // exception means the server was already running.
    ~Restart() {
      try {
        runTool(server, {"start"});
      } catch (const std::exception&) {
        // It is running already.
      }
    }
  };
  auto recorder = service();
  std::vector<RecordingStatus> statuses;
  auto watching = root->listen(recordingStatusProvider,
                               [&](const RecordingStatus&, const RecordingStatus& now) { statuses.push_back(now); });
  async::blockingWait(recorder->start(kMic));
  const QByteArray before = numberedPcm(0, 16000);
  feed(before);
  {
    Restart restart{server};
    runTool(server, {"kill"});
    // Killing the server must set the interruption; the test waits up to 5 s for it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder->status().interruption.has_value(); }, 5000));
    async::runPendingWork();
  }
  const std::string reason = "The connection to the audio system was lost; the recording has stopped.";
  // The listener sees exactly one status change for the lost server.
  ASSERT_EQ(statuses.size(), 1u) << "one error, once";
  EXPECT_EQ(statuses[0].interruption, reason);
  const std::optional<QByteArray> wav = async::blockingWait(recorder->stop());
  ASSERT_TRUE(wav.has_value());
  EXPECT_TRUE(wav->mid(44) == before) << "every sample captured before the end, in order, and nothing else";
  EXPECT_EQ(root->read(recordingStatusProvider).interruption, reason) << "still readable once stopped";

  async::blockingWait(recorder->start(kMic));
  // A new start clears the old interruption back to the default status.
  EXPECT_TRUE(recorder->status() == RecordingStatus{}) << "a new recording begins without the old fault";
  const QByteArray after = numberedPcm(16000, 8000);
  feed(after);
  const std::optional<QByteArray> next = async::blockingWait(recorder->stop());
  ASSERT_TRUE(next.has_value());
  EXPECT_TRUE(next->mid(44) == after);
}

TEST_F(Recording, WhenNoAudioComesTheLevelFallsToSilenceAndTheGateClosesAfterItsHangOver) {
  // Time moves only when the test advances this clock; the scoped scheduler installs it for the
  // service built below.
  auto clock = std::make_shared<async::ManualScheduler>();
  async::ScopedScheduler scope(clock);
  auto recorder = service();
  std::vector<double> readings;
  auto reading = recorder->inputLevels().subscribe([&](const double& level) { readings.push_back(level); });
  std::optional<double> shown;
  auto display = root->listen(recorderAmplitudeProvider, [&](const auto&, const state::AsyncValue<double>& now) {
    if (now.hasValue()) shown = *now.value();
  });
  async::blockingWait(recorder->start(kMic));
  feed(sinePcm(440, 1.0, 16384));
  ASSERT_TRUE(root->read(recorderDetectingProvider));
  // One second of tone gives 10 readings, one per 100 ms of audio.
  ASSERT_EQ(readings.size(), 10u) << "a reading for every 100 ms of audio";
  EXPECT_NEAR(shown.value_or(0), 100 - 6.02, 0.1);

  // The source is suspended and the feed has stopped: from here only the clock moves.
  runTool("pactl", {"suspend-source", "mic", "1"});
  // The first reading after the audio stops comes 200 ms later, not 199.
  clock->advance(199ms);
  EXPECT_EQ(readings.size(), 10u);
  clock->advance(1ms);
  ASSERT_EQ(readings.size(), 11u);
  EXPECT_EQ(shown, AudioCapturePlugin::kSilentLevelDb + 100) << "no audio for two readings shows as silence";
  // 199 + 1 + 1799 ms leaves the gate open 1 ms short of the 2 s hang-over.
  clock->advance(1799ms);
  EXPECT_TRUE(root->read(recorderDetectingProvider));
  clock->advance(1ms);
  EXPECT_FALSE(root->read(recorderDetectingProvider)) << "the gate closes 2 s after the last audio";
  // 10 tone readings plus one every 100 ms from 200 ms to 2000 ms, 19 more, make 29.
  EXPECT_EQ(readings.size(), 29u) << "and silence is read every 100 ms meanwhile";

  // Stopped while the source is still suspended; the source is resumed right after.
  const std::optional<QByteArray> wav = async::blockingWait(recorder->stop());
  runTool("pactl", {"suspend-source", "mic", "0"});
  ASSERT_TRUE(wav.has_value());
  // Exactly the 1 s tone, 32,000 bytes after the header, with nothing kept from the silence.
  EXPECT_EQ(wav->size(), 44 + kBytesPerSecond) << "the tone, whole";
}

TEST_F(Recording, GoesOnFromTheFallbackWhenTheChosenMicrophoneIsRemovedAndSaysWhichOne) {
  // The microphone the audio system falls back to is its default one.
  runTool("pactl", {"set-default-source", "mic"});
  // load-module prints the new module's index, which unload-module needs later.
  const QString headset = runTool("pactl", {"load-module", "module-remap-source", "source_name=headset", "master=mic",
                                            "source_properties=device.description=Headset"})
                              .trimmed();
  auto recorder = service();
  std::string fallbackLabel;
  // Takes the fallback's label from the service's own list, so the test does not depend on the
  // device description.
  for (const InputDevice& microphone : async::blockingWait(recorder->getMicrophones())) {
    if (microphone.id == "mic") fallbackLabel = microphone.label;
  }
  async::blockingWait(recorder->start(InputDevice{"headset", "Headset"}));
  const QByteArray first = numberedPcm(0, 16000);
  feed(first);

  // Capture covers only the removal, so the printed line belongs to the switch.
  testing::internal::CaptureStdout();
  runTool("pactl", {"unload-module", headset});
  const bool reported = QTest::qWaitFor([&] { return recorder->status().continuedFrom.has_value(); }, 5000);
  const std::string printed = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(reported);
  EXPECT_EQ(recorder->status().continuedFrom, (InputDevice{"mic", fallbackLabel}));
  // Switching to the fallback is not an interruption.
  EXPECT_FALSE(recorder->status().interruption.has_value());
  EXPECT_THAT(printed, ::testing::HasSubstr("--- [REC] Microphone changed: the recording continues from \"" +
                                            fallbackLabel + "\" ---\n"));

  const QByteArray second = numberedPcm(16000, 16000);
  feed(second);
  const std::optional<QByteArray> wav = async::blockingWait(recorder->stop());
  // Sets the default source back to spk_loop.
  runTool("pactl", {"set-default-source", "spk_loop"});
  ASSERT_TRUE(wav.has_value());
  // The audio before and after the switch follows on byte for byte.
  EXPECT_TRUE(wav->mid(44) == first + second) << "the consultation goes on: no gap, no reordering";
}

}  // namespace
}  // namespace zovra::app
