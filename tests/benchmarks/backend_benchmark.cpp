#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "async/blocking_wait.h"
#include "async/detached.h"
#include "async/scheduler.h"
#include "async/subscription.h"
#include "backend/core/backend_error.h"
#include "backend/firestore/firestore.h"
#include "backend/firestore/value_codec.h"
#include "backend/firestore/write_builder.h"
#include "support/peers/firestore_emulator.h"
#include "support/peers/tcp_proxy.h"

namespace zovra::backend {
namespace {

// A patient as the application stores one: six note sections of a busy consultation, the
// template lists, names, identifiers and times.
ValueMap patientDocument() {
  const std::string paragraph(1200, 'x');
  ValueList exam;
  for (int i = 0; i < 7; ++i) exam.push_back("System " + std::to_string(i) + ": within normal limits, no acute findings.");
  return {{"createdAt", Timestamp{1767225600, 0}},
          {"updatedAt", Timestamp{1767229200, 500000000}},
          {"updated", Timestamp{1767229300, 0}},
          {"deleted", false},
          {"completed", false},
          {"attachedProviders", ValueList{"p0GcTq3mXvYhK8wLrN2s"}},
          {"firstName", "Ann"},
          {"lastName", "Lee"},
          {"mrn", "00451277"},
          {"birthdate", "1961-04-12"},
          {"phone", "514-555-0199"},
          {"pcp", "Dr. Tremblay"},
          {"ros", ValueList{"Otherwise negative"}},
          {"physicalExam", exam},
          {"history", paragraph + paragraph},
          {"procedures", paragraph},
          {"reassessments", paragraph},
          {"assessmentAndPlan", paragraph + paragraph}};
}

void BM_PatientToWire(benchmark::State& state) {
  const ValueMap patient = patientDocument();
  std::string bytes;
  for (auto _ : state) {
    const v1::Write write = buildSetWrite("projects/p/databases/(default)/documents/patients/x", patient, {});
    write.SerializeToString(&bytes);
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_PatientToWire);

void BM_PatientFromWire(benchmark::State& state) {
  v1::Document document;
  encodeFields(patientDocument(), *document.mutable_fields());
  const std::string bytes = document.SerializeAsString();
  for (auto _ : state) {
    v1::Document parsed;
    parsed.ParseFromString(bytes);
    ValueMap fields = decodeFields(parsed.fields());
    benchmark::DoNotOptimize(fields);
  }
}
BENCHMARK(BM_PatientFromWire);

double median(std::vector<double> samples) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  return samples[samples.size() / 2];
}

// Writes to one document through the kit, each awaited, while a listener of the document
// watches for each write's snapshot.
class CommitProbe {
 public:
  struct Figures {
    std::vector<double> commits;           // start of the write -> the awaited commit completes
    std::vector<double> commitToSnapshot;  // -> the listener has the written state (0 when it came first)
    std::vector<double> writeToSnapshot;   // start of the write -> the listener has it
  };

  explicit CommitProbe(DocumentReference document) : _document(std::move(document)) {
    _clock.start();
    _subscription = _document.snapshots().subscribe(
        [this](const DocumentSnapshot& snapshot) {
          const auto sample = snapshot.data().find("sample");
          _seen = sample != snapshot.data().end() && sample->second.is<std::int64_t>() ? sample->second.as<std::int64_t>() : 0;
          _deliveredAt = _clock.nsecsElapsed();
          if (_waiting && _seen == _awaited) _waiting->quit();
        },
        [](std::exception_ptr error) {
          try {
            std::rethrow_exception(error);
          } catch (const std::exception& e) {
            std::fprintf(stderr, "listen error: %s\n", e.what());
          }
        });
  }

  // Whether the listener holds the current state (a write made before may be lost otherwise:
  // the emulator can drop a change committed while a listen target is being added).
  bool listening() {
    _awaited = 0;
    return _seen == 0 || waitForSeen();
  }

  // Writes the samples `first` to `first + count - 1`; false (with what went wrong) when a
  // snapshot never came.
  bool write(std::int64_t first, int count, Figures& figures, std::string& problem) {
    for (std::int64_t i = first; i < first + count; ++i) {
      _awaited = i;
      const qint64 started = _clock.nsecsElapsed();
      async::blockingWait(_document.set({{"sample", i}, {"updated", serverTimestamp()}}, SetOptions::merged()));
      const qint64 acknowledged = _clock.nsecsElapsed();
      if (_seen != i && !waitForSeen()) {
        problem = "no snapshot of sample " + std::to_string(i) + ", last seen " + std::to_string(_seen);
        return false;
      }
      figures.commits.push_back(static_cast<double>(acknowledged - started) / 1e6);
      figures.commitToSnapshot.push_back(static_cast<double>(std::max<qint64>(0, _deliveredAt - acknowledged)) / 1e6);
      figures.writeToSnapshot.push_back(static_cast<double>(_deliveredAt - started) / 1e6);
    }
    return true;
  }

 private:
  bool waitForSeen() {
    QEventLoop loop;
    _waiting = &loop;
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    _waiting = nullptr;
    return _seen == _awaited;
  }

  DocumentReference _document;
  QElapsedTimer _clock;
  std::int64_t _seen = -1;
  std::int64_t _awaited = -1;
  qint64 _deliveredAt = 0;
  QEventLoop* _waiting = nullptr;
  async::Subscription _subscription;
};

// The emulator's own commit over its REST interface, on one kept-alive connection: what a write
// costs the emulator itself, the floor for the kit's gRPC commit. Milliseconds per commit.
std::vector<double> restCommits(quint16 port, const std::string& documentPath, int count) {
  const std::string database = std::string("projects/") + testing::FirestoreEmulator::kProjectId + "/databases/(default)";
  QNetworkAccessManager network;
  QNetworkRequest request(QUrl(QString::fromStdString("http://127.0.0.1:" + std::to_string(port) + "/v1/" + database +
                                                      "/documents:commit")));
  request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
  request.setRawHeader("Authorization", "Bearer owner");
  std::vector<double> times;
  QElapsedTimer clock;
  for (int i = 0; i < count; ++i) {
    const nlohmann::json write{{"update",
                                {{"name", database + "/documents/" + documentPath},
                                 {"fields", {{"sample", {{"integerValue", std::to_string(i)}}}}}}},
                               {"updateMask", {{"fieldPaths", {"sample"}}}},
                               {"updateTransforms", {{{"fieldPath", "updated"}, {"setToServerValue", "REQUEST_TIME"}}}}};
    const QByteArray body = QByteArray::fromStdString(nlohmann::json{{"writes", {write}}}.dump());
    clock.start();
    std::unique_ptr<QNetworkReply> reply(network.post(request, body));
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200) {
      std::fprintf(stderr, "REST commit %d failed: %s\n", i, reply->readAll().constData());
      return {};
    }
    times.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
  }
  return times;
}

// Against the local emulator, on the loop: how long an awaited commit takes, and how long
// after it (or after the write began) the document's listener delivers the committed state;
// medians. A freshly started emulator is a cold Java process: its first writes are timed apart
// (cold_*), the figures without a prefix come after it has taken many writes. The emulator's
// own REST commit, timed in the same run, is the floor (rest_commit_median_ms).
void BM_CommitToSnapshot(benchmark::State& state) {
  constexpr int kColdSamples = 50;
  constexpr int kWarmUpWrites = 500;
  constexpr int kSamples = 200;
  testing::FirestoreEmulator emulator;
  emulator.start();
  Firestore db({testing::FirestoreEmulator::kProjectId, emulator.host(), false}, {});
  const DocumentReference patient = db.document("patients/bench");
  async::blockingWait(patient.set(patientDocument()));
  CommitProbe probe(patient);
  if (!probe.listening()) {
    state.SkipWithError("the listener never delivered the first state");
    return;
  }

  for (auto _ : state) {
    CommitProbe::Figures cold, warmUp, warm;
    std::string problem;
    if (!probe.write(1, kColdSamples, cold, problem) ||
        !probe.write(kColdSamples + 1, kWarmUpWrites, warmUp, problem) ||
        !probe.write(kColdSamples + kWarmUpWrites + 1, kSamples, warm, problem)) {
      state.SkipWithError(problem.c_str());
      break;
    }
    restCommits(emulator.port(), "patients/floor", kWarmUpWrites);
    const std::vector<double> floor = restCommits(emulator.port(), "patients/floor", kSamples);
    if (floor.empty()) {
      state.SkipWithError("the emulator refused the REST commits");
      break;
    }
    state.counters["cold_commit_median_ms"] = median(cold.commits);
    state.counters["cold_write_to_snapshot_median_ms"] = median(cold.writeToSnapshot);
    state.counters["commit_median_ms"] = median(warm.commits);
    state.counters["commit_to_snapshot_median_ms"] = median(warm.commitToSnapshot);
    state.counters["write_to_snapshot_median_ms"] = median(warm.writeToSnapshot);
    state.counters["rest_commit_median_ms"] = median(floor);
  }
}
BENCHMARK(BM_CommitToSnapshot)->Iterations(1)->Unit(benchmark::kMillisecond);

// Spins the loop until `done` holds; false when `timeout` passes first.
bool spinUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  QElapsedTimer waited;
  waited.start();
  while (!done()) {
    if (waited.elapsed() > timeout.count()) return false;
    QEventLoop loop;
    QTimer::singleShot(5, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return true;
}

QCoro::Task<void> commitEverySecond(DocumentReference document, std::shared_ptr<bool> stopping) {
  while (!*stopping) {
    ValueMap change{{"writes", increment()}};
    try {
      co_await document.set(std::move(change), SetOptions::merged());
    } catch (const BackendError&) {
    }
    co_await async::scheduler().delay(std::chrono::seconds(1));
  }
}

std::vector<std::pair<std::string, ValueMap>> contentOf(const QuerySnapshot& snapshot) {
  std::vector<std::pair<std::string, ValueMap>> content;
  for (const auto& document : snapshot.documents) content.emplace_back(document.id(), document.data());
  return content;
}

// A network that goes silent (a proxy holds every byte without forwarding or closing) while
// a document and a query are listened to, with the product's timings; 10 s after the client
// gave the held connection up, the network returns but the held connections stay dead. The
// detection time runs from the hold to the client's first new connection, the recovery time
// from the network's return to both listeners holding what the emulator holds. With the
// argument 1 a writer commits once a second (its unanswered request gives the connection
// up), with 0 only the listeners run (pings find it).
void BM_SilentConnection(benchmark::State& state) {
  const bool withWriter = state.range(0) != 0;
  testing::FirestoreEmulator emulator;
  emulator.start();
  FirestoreSettings direct;
  direct.projectId = testing::FirestoreEmulator::kProjectId;
  direct.host = emulator.host();
  direct.tls = false;
  Firestore db(direct, {});
  async::blockingWait(db.document("patients/a").set({{"attachedProviders", ValueList{"u1"}}, {"updatedAt", Timestamp{100, 0}}}));
  async::blockingWait(db.document("patients/b").set({{"attachedProviders", ValueList{"u1"}}, {"updatedAt", Timestamp{200, 0}}}));

  testing::TcpProxy proxy(emulator.port());
  FirestoreSettings proxied = direct;
  proxied.host = proxy.host();
  Firestore client(proxied, {});
  const auto listOf = [](const Firestore& firestore) {
    return firestore.collection("patients").whereArrayContains("attachedProviders", "u1").orderBy("updatedAt", Direction::Descending);
  };
  std::optional<DocumentSnapshot> one;
  std::optional<QuerySnapshot> list;
  auto oneSubscription = client.document("patients/b").snapshots().subscribe([&](const DocumentSnapshot& s) { one = s; });
  auto listSubscription = listOf(client).snapshots().subscribe([&](const QuerySnapshot& s) { list = s; });
  if (!spinUntil([&] { return one && list; }, std::chrono::seconds(20))) {
    state.SkipWithError("no first snapshots");
    return;
  }
  auto stopping = std::make_shared<bool>(false);
  if (withWriter) async::startDetached(commitEverySecond(client.document("counters/w"), stopping));
  spinUntil([] { return false; }, std::chrono::seconds(3));

  QElapsedTimer clock;
  clock.start();
  for (auto _ : state) {
    const int connections = proxy.acceptedConnections();
    const qint64 heldAt = clock.elapsed();
    proxy.hold();
    async::blockingWait(db.document("patients/b").set({{"history", "written while held"}}, SetOptions::merged()));
    async::blockingWait(db.document("patients/c").set({{"attachedProviders", ValueList{"u1"}}, {"updatedAt", Timestamp{300, 0}}}));
    if (!spinUntil([&] { return proxy.acceptedConnections() > connections; }, std::chrono::seconds(120))) {
      state.SkipWithError("the silent connection was never given up");
      break;
    }
    const qint64 detected = clock.elapsed();
    spinUntil([] { return false; }, std::chrono::seconds(10));

    proxy.abandonHeld();
    const qint64 returned = clock.elapsed();
    const DocumentSnapshot trueOne = async::blockingWait(db.document("patients/b").get());
    const auto trueList = contentOf(async::blockingWait(listOf(db).get()));
    if (!spinUntil([&] { return one->data() == trueOne.data() && contentOf(*list) == trueList; }, std::chrono::seconds(120))) {
      state.SkipWithError("the listeners never caught up");
      break;
    }
    state.counters["detection_s"] = static_cast<double>(detected - heldAt) / 1e3;
    state.counters["recovery_s"] = static_cast<double>(clock.elapsed() - returned) / 1e3;
  }
  *stopping = true;
}
BENCHMARK(BM_SilentConnection)->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace zovra::backend

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
