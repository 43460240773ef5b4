// The CPU that one minute of recording costs the whole process, on the application's own loop
// (a loop that polls, as QTest::qWait does every 10 ms, would cost more than the recording).
// Run it beside a private PulseAudio server:
//   scripts/test-env/pulse build/release/tests/capture_benchmark
// A microphone delivers about 100 ms at a time on the audio server's clock: a process of its
// own (this program, started with --feed) plays a consultation into the server's pipe source
// at that pace, so that feeding costs this process nothing.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include "app/services/audio_recorder_providers.h"
#include "app/services/preferences_store_provider.h"
#include "app/services/ui_engine_provider.h"
#include "async/blocking_wait.h"
#include "plugins/audio_capture/audio_capture_registration.h"
#include "state/container.h"
#include "support/audio_samples.h"
#include "support/audio_tools.h"
#include "support/fixture_engine.h"

namespace zovra {
namespace {

using namespace std::chrono_literals;

constexpr auto kRecording = 60s;
constexpr int kBytesPerSecond = 32000;
constexpr qsizetype kBlock = kBytesPerSecond / 10;
const plugins::InputDevice kMic{"mic", "Test microphone"};

// Plays raw PCM into $MIC_FIFO in 100 ms blocks at real pace; the body of the --feed process.
int feedMicrophone(const char* path) {
  QFile file(QString::fromLocal8Bit(path));
  if (!file.open(QIODevice::ReadOnly)) return 1;
  const QByteArray pcm = file.readAll();
  const int fifo = ::open(std::getenv("MIC_FIFO"), O_WRONLY | O_CLOEXEC);
  if (fifo < 0) return 1;
  const auto start = std::chrono::steady_clock::now();
  for (qsizetype at = 0; at < pcm.size(); at += kBlock) {
    std::this_thread::sleep_until(start + std::chrono::milliseconds(at * 1000 / kBytesPerSecond));
    const qsizetype size = std::min(kBlock, pcm.size() - at);
    if (::write(fifo, pcm.constData() + at, static_cast<size_t>(size)) != size) return 1;
  }
  ::close(fifo);
  return 0;
}

// A minute of consultation: speech, a pause longer than the hang-over, a tone, a short pause.
QByteArray consultationMinute() {
  QByteArray minute;
  while (minute.size() < 60 * kBytesPerSecond) {
    minute += test_support::speechPcm() + test_support::silencePcm(2.5) + test_support::sinePcm(440, 1.0, 12000) +
              test_support::silencePcm(1.0);
  }
  return minute.left(60 * kBytesPerSecond);
}

class Microphone {
 public:
  explicit Microphone(const QByteArray& pcm) {
    QFile file(_folder.filePath("consultation.raw"));
    if (!file.open(QIODevice::WriteOnly) || file.write(pcm) != pcm.size()) throw std::runtime_error("cannot write the audio");
  }
  void play() {
    _process.start(QCoreApplication::applicationFilePath(), {"--feed=" + _folder.filePath("consultation.raw")});
    if (!_process.waitForStarted()) throw std::runtime_error("the feeding process did not start");
  }
  ~Microphone() {
    _process.kill();
    _process.waitForFinished();
  }

 private:
  QTemporaryDir _folder;
  QProcess _process;
};

void runLoopFor(std::chrono::milliseconds duration) {
  QEventLoop loop;
  QTimer::singleShot(duration, &loop, &QEventLoop::quit);
  loop.exec();
}

struct Usage {
  double cpuSeconds;
  long wakeUps;  // voluntary context switches: the loop went to sleep and was woken

  static Usage now() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return {test_support::processCpuSeconds(), usage.ru_nvcsw};
  }
};

void report(benchmark::State& state, const Usage& before) {
  const Usage after = Usage::now();
  const double seconds = std::chrono::duration<double>(kRecording).count();
  state.SetIterationTime(seconds);
  state.counters["cpu_s"] = after.cpuSeconds - before.cpuSeconds;
  state.counters["core_pct"] = (after.cpuSeconds - before.cpuSeconds) / seconds * 100;
  state.counters["wakeups_per_s"] = static_cast<double>(after.wakeUps - before.wakeUps) / seconds;
}

class Recorder {
 public:
  Recorder() {
    _engine = test_support::startFixtureEngine(FIXTURE_APP_MODULE);
    plugins::registerAudioCapturePlugin(*_engine->pluginRegistrar(plugins::AudioCapturePlugin::kPluginName));
  }
  std::shared_ptr<plugins::AudioCapturePlugin> plugin() const { return _engine->plugin<plugins::AudioCapturePlugin>(); }
  std::shared_ptr<state::Container> container() {
    return state::Container::create({app::uiEngineProvider.overrideWithValue(_engine.get()),
                                     app::preferencesStoreProvider.overrideWithValue(std::make_shared<app::PreferencesStore>(
                                         _folder.filePath("preferences.ini")))});
  }

 private:
  QTemporaryDir _folder;
  std::shared_ptr<ui::UiEngine> _engine;
};

// The recorder alone: a minute of the microphone with a level reader every 100 ms.
void BM_CaptureOneMinute(benchmark::State& state) {
  Recorder recorder;
  auto capture = recorder.plugin();
  Microphone microphone(consultationMinute());
  for (auto _ : state) {
    long long bytes = 0;
    auto levels = capture->levelReadings(100ms).subscribe([](const double&) {});
    const Usage before = Usage::now();
    plugins::RecordConfig config;
    config.device = kMic;
    auto chunks = async::blockingWait(capture->startStream(config)).subscribe([&](const QByteArray& chunk) {
      bytes += chunk.size();
    });
    microphone.play();
    runLoopFor(kRecording);
    async::blockingWait(capture->stop());
    report(state, before);
    state.counters["bytes"] = static_cast<double>(bytes);
  }
  async::blockingWait(capture->release());
}
BENCHMARK(BM_CaptureOneMinute)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// What a consultation costs: the recorder service gating a minute of speech, tones and pauses
// with the level display attached.
void BM_GatedCaptureOneMinuteWithLevelDisplay(benchmark::State& state) {
  Recorder recorder;
  auto root = recorder.container();
  Microphone microphone(consultationMinute());
  for (auto _ : state) {
    auto service = root->read(app::audioRecorderProvider);
    auto display = root->listen(app::recorderAmplitudeProvider, [](const auto&, const auto&) {});
    const Usage before = Usage::now();
    async::blockingWait(service->start(kMic));
    microphone.play();
    runLoopFor(kRecording);
    const auto wav = async::blockingWait(service->stop());
    report(state, before);
    state.counters["wav_bytes"] = wav ? static_cast<double>(wav->size()) : 0;
  }
  root.reset();
}
BENCHMARK(BM_GatedCaptureOneMinuteWithLevelDisplay)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
}  // namespace zovra

int main(int argc, char** argv) {
  if (argc == 2 && std::strncmp(argv[1], "--feed=", 7) == 0) return zovra::feedMicrophone(argv[1] + 7);
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
