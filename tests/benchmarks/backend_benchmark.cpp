#include <algorithm>
#include <cstdio>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <benchmark/benchmark.h>

#include "async/blocking_wait.h"
#include "backend/firestore/firestore.h"
#include "backend/firestore/value_codec.h"
#include "backend/firestore/write_builder.h"
#include "support/peers/firestore_emulator.h"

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

// From the moment an awaited commit completes to the moment the document's listener delivers
// the committed state (zero when it came first), and from the start of the write to that
// delivery, on the loop, against the local emulator; medians of 200 writes.
void BM_CommitToSnapshot(benchmark::State& state) {
  constexpr int kSamples = 200;
  testing::FirestoreEmulator emulator;
  emulator.start();
  Firestore db({testing::FirestoreEmulator::kProjectId, emulator.host(), false}, {});
  const DocumentReference patient = db.document("patients/bench");
  async::blockingWait(patient.set(patientDocument()));

  QElapsedTimer clock;
  clock.start();
  std::int64_t seen = -1;
  std::int64_t awaited = -1;
  qint64 deliveredAt = 0;
  QEventLoop* waiting = nullptr;
  auto subscription = patient.snapshots().subscribe([&](const DocumentSnapshot& snapshot) {
    const auto sample = snapshot.data().find("sample");
    seen = sample != snapshot.data().end() && sample->second.is<std::int64_t>() ? sample->second.as<std::int64_t>() : 0;
    deliveredAt = clock.nsecsElapsed();
    if (waiting && seen == awaited) waiting->quit();
  }, [](std::exception_ptr error) {
    try { std::rethrow_exception(error); } catch (const std::exception& e) { std::fprintf(stderr, "listen error: %s\n", e.what()); }
  });

  // The emulator can lose a change committed while a listen target is being added: start
  // committing once the listener holds the current state.
  awaited = 0;
  if (seen != 0) {
    QEventLoop loop;
    waiting = &loop;
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    waiting = nullptr;
  }

  std::vector<double> toSnapshot;
  std::vector<double> writeToSnapshot;
  std::vector<double> commits;
  for (auto _ : state) {
    for (int i = 1; i <= kSamples; ++i) {
      awaited = i;
      const qint64 started = clock.nsecsElapsed();
      async::blockingWait(patient.set({{"sample", i}, {"updated", serverTimestamp()}}, SetOptions::merged()));
      const qint64 acknowledged = clock.nsecsElapsed();
      if (seen != i) {
        QEventLoop loop;
        waiting = &loop;
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        waiting = nullptr;
      }
      if (seen != i) {
        state.SkipWithError(("no snapshot of sample " + std::to_string(i) + ", last seen " + std::to_string(seen)).c_str());
        break;
      }
      commits.push_back(static_cast<double>(acknowledged - started) / 1e6);
      toSnapshot.push_back(static_cast<double>(std::max<qint64>(0, deliveredAt - acknowledged)) / 1e6);
      writeToSnapshot.push_back(static_cast<double>(deliveredAt - started) / 1e6);
    }
  }
  state.counters["commit_median_ms"] = median(commits);
  state.counters["commit_to_snapshot_median_ms"] = median(toSnapshot);
  state.counters["write_to_snapshot_median_ms"] = median(writeToSnapshot);
}
BENCHMARK(BM_CommitToSnapshot)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zovra::backend

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
