// What one AI task's request costs on its way out, measured on the whole request the chat sends:
// the standing instruction and the tool, the patient's chat with three earlier tasks (their
// recordings, screenshots, the model's calls and the answers to them), the new recording and
// ten JPEG screenshots of a record screen rendered here. The real client sends it to a server
// on 127.0.0.1 that notes, on a thread of its own, when each request's first and last bytes
// arrive, and answers as the model does (a call of updatePatient, then a short text).
//
// BM_TaskRequest/<minutes of recording>: from the moment the task is handed over (the recording
// stopped) the message is made and fitted into the request size limit as the repository does
// it (earlier media give way to placeholders; the recording becomes MP3 only when it still does
// not fit), then sent. Counters: first_byte_ms and last_byte_ms on the wire, request_MB (the
// body as sent), mp3_ms (the compression, 0 when the recording fits as WAV) and peak_extra_MB
// (resident memory above what the process held before the task).
// BM_Mp3PerMinuteOfAudio: the compression alone, per minute of recording.
//
//   build/release/tests/ai_request_benchmark   (the record screen is rendered off screen)
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <deque>
#include <fstream>
#include <mutex>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include <malloc.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QBuffer>
#include <QFormLayout>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <QWidget>
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "app/models/local_date_time.h"
#include "app/models/locations.h"
#include "app/models/patient.h"
#include "app/scribe/ai/generative_model_config.h"
#include "app/scribe/ai/request_size.h"
#include "app/scribe/ai/session_texts.h"
#include "app/scribe/ai/task_message.h"
#include "app/scribe/ai/update_patient_call.h"
#include "app/services/audio_record_service.h"
#include "app/services/mp3_encoder.h"
#include "async/blocking_wait.h"
#include "genai/chat_session.h"
#include "genai/generative_ai.h"
#include "support/loopback_listener.h"

namespace zovra::app {
namespace {

using Clock = std::chrono::steady_clock;
using Json = nlohmann::ordered_json;

constexpr int kSampleRate = AudioRecordService::kSampleRate;
constexpr const char* kPatientId = "pAt1ent0000000000001";
// The screen capture's JPEG quality.
constexpr int kJpegQuality = 85;

double millisecondsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// The model's endpoint on 127.0.0.1, answering from a thread of its own: one request per
// connection, each answered with the next scripted reply, and the arrival of each request's
// first and last byte noted.
class ModelOnLoopback {
 public:
  struct Arrival {
    Clock::time_point firstByte;
    Clock::time_point lastByte;
    std::size_t bodyBytes = 0;
  };

  ModelOnLoopback() {
    const test_support::LoopbackListener listener = test_support::listenOnLoopback(8);
    if (listener.socket < 0) throw std::runtime_error("the model's stand-in cannot listen on 127.0.0.1");
    _socket = listener.socket;
    _port = listener.port;
    _serving = std::thread([this] { serve(); });
  }
  ~ModelOnLoopback() {
    shutdown(_socket, SHUT_RDWR);
    _serving.join();
    close(_socket);
  }
  ModelOnLoopback(const ModelOnLoopback&) = delete;
  ModelOnLoopback& operator=(const ModelOnLoopback&) = delete;

  std::string address() const { return "http://127.0.0.1:" + std::to_string(_port); }

  void answerNext(const Json& parts) {
    const Json body{{"candidates", {{{"content", {{"role", "model"}, {"parts", parts}}}, {"finishReason", "STOP"}}}}};
    const std::lock_guard lock(_mutex);
    _replies.push_back(body.dump());
  }

  // The arrivals since the last call.
  std::vector<Arrival> takeArrivals() {
    const std::lock_guard lock(_mutex);
    return std::exchange(_arrivals, {});
  }

 private:
  void serve() {
    while (true) {
      const int connection = accept4(_socket, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0) return;
      answer(connection);
      close(connection);
    }
  }

  void answer(int connection) {
    std::string received;
    Arrival arrival;
    std::vector<char> buffer(1 << 20);
    std::size_t headerEnd = std::string::npos;
    std::size_t expected = 0;
    while (headerEnd == std::string::npos || received.size() < headerEnd + 4 + expected) {
      const ssize_t got = recv(connection, buffer.data(), buffer.size(), 0);
      if (got <= 0) return;
      if (received.empty()) arrival.firstByte = Clock::now();
      received.append(buffer.data(), static_cast<std::size_t>(got));
      if (headerEnd == std::string::npos && (headerEnd = received.find("\r\n\r\n")) != std::string::npos) {
        expected = contentLength(received.substr(0, headerEnd));
      }
    }
    arrival.lastByte = Clock::now();
    arrival.bodyBytes = expected;
    std::string body;
    {
      const std::lock_guard lock(_mutex);
      _arrivals.push_back(arrival);
      if (_replies.empty()) return;
      body = std::move(_replies.front());
      _replies.pop_front();
    }
    const std::string response = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                                 std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    (void)!send(connection, response.data(), response.size(), MSG_NOSIGNAL);
  }

  static std::size_t contentLength(std::string head) {
    std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return std::tolower(c); });
    const std::size_t at = head.find("content-length:");
    return at == std::string::npos ? 0 : std::stoul(head.substr(at + 15));
  }

  int _socket = -1;
  int _port = 0;
  std::thread _serving;
  std::mutex _mutex;
  std::deque<std::string> _replies;
  std::vector<Arrival> _arrivals;
};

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

// A record application's screen at full HD, as the screen capture encodes it: the patient's
// banner over the note template's fields, filled with a visit's text; `variant` changes the text.
QByteArray recordScreenshot(int variant) {
  QWidget screen;
  screen.resize(1920, 1080);
  auto* layout = new QVBoxLayout(&screen);
  auto* banner = new QLabel(QStringLiteral("LEE, Ann   MRN 00451277   DOB 1961-04-12   Bed %1").arg(variant + 3));
  banner->setStyleSheet("background: #1d3557; color: white; font-size: 22px; font-weight: bold; padding: 8px;");
  layout->addWidget(banner);
  auto* form = new QFormLayout;
  const char* const sections[] = {"History of present illness", "Review of systems", "Physical exam",
                                  "Procedures",                 "ED course",         "Assessment and plan"};
  for (const char* section : sections) {
    QString text;
    for (int line = 0; line < 6; ++line) {
      text += QStringLiteral("%1 %2: patient reports intermittent chest pressure radiating to the left arm, "
                             "onset %3 hours ago, no diaphoresis; vitals stable; troponin pending.\n")
                  .arg(section)
                  .arg(line + 1)
                  .arg(variant + line);
    }
    auto* field = new QPlainTextEdit(text);
    field->setFixedHeight(150);
    form->addRow(section, field);
  }
  layout->addLayout(form);
  QImage picture(screen.size(), QImage::Format_RGB32);
  screen.render(&picture);
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "JPG", kJpegQuality);
  return jpeg;
}

std::vector<QByteArray> screenshots(int count, int firstVariant) {
  std::vector<QByteArray> pictures;
  for (int i = 0; i < count; ++i) pictures.push_back(recordScreenshot(firstVariant + i));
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
// Starts the peak afresh from what is resident now, after the allocator has handed back what
// earlier work freed: otherwise memory kept from before would hide the task's own peak.
void resetPeak() {
  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
}

Patient patientOnRecord() {
  const std::string paragraph(900, 'h');
  return Patient::fromJson({{"id", kPatientId},
                            {"mrn", "00451277"},
                            {"firstName", "Ann"},
                            {"lastName", "Lee"},
                            {"history", paragraph},
                            {"ros", backend::ValueList{"Otherwise negative"}},
                            {"physicalExam", backend::ValueList{"Heart: regular", "Lungs: clear"}},
                            {"procedures", ""},
                            {"reassessments", paragraph},
                            {"assessmentAndPlan", paragraph}});
}

// The model's answer to a task: the transcript and a call that writes the note's sections.
Json taskReply(int task) {
  const std::string section(1200, static_cast<char>('a' + task % 26));
  return Json::array({{{"text", "Doctor: What brings you in today?\nPatient: " + std::string(3000, 't')}},
                      {{"functionCall",
                        {{"name", "updatePatient"},
                         {"args",
                          {{"id", kPatientId},
                           {"history", section},
                           {"physicalExam", Json::array({section, section})},
                           {"reassessments", section},
                           {"assessmentAndPlan", section}}}}}}});
}

struct Sent {
  Clock::time_point started;
  double mp3Ms = 0;
};

// The repository's path for one task, as it runs it: the message fitted into the size limit
// (the recording as WAV when it fits, else as MP3), sent, and the model's calls answered.
void runTask(genai::ChatSession& chat, ModelOnLoopback& model, const QByteArray& wav,
             const std::vector<QByteArray>& pictures, int task, Sent* sent) {
  const std::size_t limit = ai::kDefaultRequestSizeLimit;
  model.answerNext(taskReply(task));
  model.answerNext(Json::array({{{"text", "The note is updated."}}}));
  if (sent) sent->started = Clock::now();
  const auto wavText = static_cast<std::size_t>((wav.size() + 2) / 3 * 4);
  const bool tooLong = wavText > limit;
  genai::Content message =
      ai::taskMessage(tooLong ? std::nullopt : std::optional(wav), "audio/wav", pictures, LocalDateTime::now());
  const std::size_t size = tooLong ? wavText : ai::makeRoomFor(chat, message, limit);
  if (size > limit) {
    const Clock::time_point encoding = Clock::now();
    const QByteArray mp3 = Mp3Encoder::encode(wav);
    if (sent) sent->mp3Ms = millisecondsBetween(encoding, Clock::now());
    message = ai::taskMessage(mp3, "audio/mp3", pictures, LocalDateTime::now());
    ai::makeRoomFor(chat, message, limit);
  }
  const genai::GenerateContentResponse reply = async::blockingWait(chat.sendMessage(std::move(message)));
  std::vector<genai::Part> responses;
  for (std::size_t call = 0; call < reply.functionCalls().size(); ++call) {
    responses.push_back(ai::updatedPatientResponse(kPatientId, {}));
  }
  const genai::Content answer = genai::Content::user(responses);
  ai::makeRoomFor(chat, answer, limit);
  async::blockingWait(chat.sendMessage(answer));
}

// The patient's chat as three earlier tasks of five minutes with three screenshots each left it.
struct Session {
  Session() {
    service = genai::GenerativeAi::create({model.address(), "demo-zovra", "api-key", "1:1234:web:abcd"}, [] {
      return []() -> QCoro::Task<std::optional<std::string>> { co_return "id-token"; }();
    });
    generative = ai::buildModelConfig(ai::ModelPreferences{}, "gemini-2.5-pro", Locations::us).createModel(*service);
    auto chat = generative->startChat(ai::chatPrimingHistory(patientOnRecord()));
    const QByteArray earlier = recording(5 * 60);
    for (int task = 0; task < 3; ++task) runTask(*chat, model, earlier, screenshots(3, 10 * task), task, nullptr);
    model.takeArrivals();
    history = chat->history();
  }

  ModelOnLoopback model;
  std::shared_ptr<genai::GenerativeAi> service;
  std::optional<genai::GenerativeModel> generative;
  std::vector<genai::Content> history;
};

Session& session() {
  static Session made;
  return made;
}

void BM_TaskRequest(benchmark::State& state) {
  Session& s = session();
  const QByteArray wav = recording(static_cast<int>(state.range(0)) * 60);
  const std::vector<QByteArray> pictures = screenshots(10, 100);
  double firstByte = 0, lastByte = 0, mp3 = 0, requestMB = 0;
  long long peak = 0;
  for (auto _ : state) {
    auto chat = s.generative->startChat(s.history);
    resetPeak();
    const long long before = memoryBytes("VmRSS");
    Sent sent;
    runTask(*chat, s.model, wav, pictures, 9, &sent);
    peak = std::max(peak, memoryBytes("VmHWM") - before);
    const std::vector<ModelOnLoopback::Arrival> arrivals = s.model.takeArrivals();
    if (arrivals.empty()) {
      state.SkipWithError("the request never reached the model's stand-in");
      return;
    }
    firstByte = millisecondsBetween(sent.started, arrivals.front().firstByte);
    lastByte = millisecondsBetween(sent.started, arrivals.front().lastByte);
    requestMB = static_cast<double>(arrivals.front().bodyBytes) / 1e6;
    mp3 = sent.mp3Ms;
  }
  state.counters["first_byte_ms"] = firstByte;
  state.counters["last_byte_ms"] = lastByte;
  state.counters["request_MB"] = requestMB;
  state.counters["mp3_ms"] = mp3;
  state.counters["peak_extra_MB"] = static_cast<double>(peak) / 1e6;
  state.counters["screenshot_KB"] =
      static_cast<double>(std::accumulate(pictures.begin(), pictures.end(), qsizetype{0},
                                          [](qsizetype sum, const QByteArray& p) { return sum + p.size(); })) /
      static_cast<double>(pictures.size()) / 1e3;
}
// A recording that fits the limit as WAV, and a long consultation that must be compressed.
BENCHMARK(BM_TaskRequest)->Arg(5)->Arg(30)->Unit(benchmark::kMillisecond)->Iterations(3);

// Processor time of the compression per minute of audio.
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
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
