#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include <QByteArray>
#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include "app/models/local_date_time.h"
#include "app/models/patient.h"
#include "app/scribe/ai/request_size.h"
#include "app/scribe/ai/session_texts.h"
#include "app/scribe/ai/task_message.h"
#include "app/services/audio_record_service.h"
#include "app/services/mp3_encoder.h"
#include "genai/chat_session.h"
#include "genai/generative_ai.h"

// What a long consultation costs before its request leaves: the message with the recording
// and the pictures, its size against the limit, the MP3 it then needs, and the request text.
namespace zovra::app {
namespace {

constexpr int kSampleRate = AudioRecordService::kSampleRate;

// `seconds` of a voice-like signal as the recorder's WAV file.
QByteArray recording(int seconds) {
  QByteArray pcm(static_cast<qsizetype>(seconds) * kSampleRate * 2, Qt::Uninitialized);
  auto* samples = reinterpret_cast<qint16*>(pcm.data());
  std::uint32_t noise = 1;
  for (qsizetype i = 0; i < pcm.size() / 2; ++i) {
    const double t = double(i) / kSampleRate;
    noise = noise * 1664525u + 1013904223u;
    const double voice = std::sin(2 * M_PI * 180 * t) + 0.5 * std::sin(2 * M_PI * 720 * t);
    samples[i] = static_cast<qint16>(5000 * voice * (0.5 + 0.5 * std::sin(2 * M_PI * 2 * t)) + (noise >> 20) - 2048);
  }
  return AudioRecordService::createWavHeader(pcm.size()) + pcm;
}

// Ten desktop pictures of about 300 KB each.
std::vector<QByteArray> screenshots() {
  std::vector<QByteArray> pictures;
  for (int i = 0; i < 10; ++i) pictures.push_back(QByteArray(300 * 1024, static_cast<char>('a' + i)));
  return pictures;
}

// A memory figure of this process from /proc/self/status ("VmHWM" the peak since the last
// reset, "VmRSS" the current), in bytes.
long long memoryBytes(const std::string& key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(key + ":", 0) == 0) return std::stoll(line.substr(key.size() + 1)) * 1024;
  }
  return 0;
}
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

std::shared_ptr<genai::ChatSession> patientChat() {
  static auto service = genai::GenerativeAi::create({"http://127.0.0.1:9", "demo", "key", "app"}, [] {
    return []() -> QCoro::Task<std::optional<std::string>> { co_return std::nullopt; }();
  });
  const genai::GenerativeModel model(service, "us", "gemini", std::string(12000, 's'), {});
  return model.startChat(ai::chatPrimingHistory(Patient::empty()));
}

// The repository's path for a recording too long for one request: straight to MP3, then the
// message, its room in the chat, and the request text the client sends.
void BM_ThirtyMinuteTaskRequest(benchmark::State& state) {
  const QByteArray wav = recording(30 * 60);
  const std::vector<QByteArray> pictures = screenshots();
  long long peak = 0;
  std::size_t requestBytes = 0;
  for (auto _ : state) {
    auto chat = patientChat();
    const long long before = memoryBytes("VmRSS");
    resetPeak();
    const QByteArray mp3 = Mp3Encoder::encode(wav);
    const genai::Content message = ai::taskMessage(mp3, "audio/mp3", pictures, LocalDateTime::now());
    requestBytes = ai::makeRoomFor(*chat, message, ai::kDefaultRequestSizeLimit);
    std::string body = message.toJson().dump();
    benchmark::DoNotOptimize(body);
    peak = std::max(peak, memoryBytes("VmHWM") - before);
  }
  state.counters["wav_MB"] = wav.size() / 1e6;
  state.counters["request_MB"] = static_cast<double>(requestBytes) / 1e6;
  state.counters["peak_extra_MB"] = static_cast<double>(peak) / 1e6;
}
BENCHMARK(BM_ThirtyMinuteTaskRequest)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same message left as WAV (what a recording that fits costs), for comparison.
void BM_ThirtyMinuteWavMessage(benchmark::State& state) {
  const QByteArray wav = recording(30 * 60);
  const std::vector<QByteArray> pictures = screenshots();
  long long peak = 0;
  for (auto _ : state) {
    auto chat = patientChat();
    const long long before = memoryBytes("VmRSS");
    resetPeak();
    const genai::Content message = ai::taskMessage(wav, "audio/wav", pictures, LocalDateTime::now());
    benchmark::DoNotOptimize(chat->requestSize(message));
    peak = std::max(peak, memoryBytes("VmHWM") - before);
  }
  state.counters["peak_extra_MB"] = static_cast<double>(peak) / 1e6;
}
BENCHMARK(BM_ThirtyMinuteWavMessage)->Unit(benchmark::kMillisecond)->Iterations(3);

// CPU time of the compression per minute of audio.
void BM_Mp3PerMinuteOfAudio(benchmark::State& state) {
  const QByteArray wav = recording(60);
  for (auto _ : state) {
    const QByteArray mp3 = Mp3Encoder::encode(wav);
    benchmark::DoNotOptimize(mp3.data());
  }
}
BENCHMARK(BM_Mp3PerMinuteOfAudio)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zovra::app

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
