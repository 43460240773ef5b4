#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QScrollBar>
#include <QTest>
#include <benchmark/benchmark.h>

#include "app/features/main_frame/patient_list_model.h"
#include "app/features/main_frame/patient_list_view.h"
#include "app/providers/fb_patient_list.h"
#include "app/providers/selected_patient.h"
#include "async/loop.h"
#include "async/stream.h"
#include "state/container.h"

// A long shift's patient list: 5,000 patients over 60 days, searched, filtered and grouped by
// the providers, then shown and scrolled from top to bottom by the rail's list (run it under a
// display: scripts/test-env/xvfb build/debug/tests/patient_list_benchmark).
namespace zovra::app {
namespace {

constexpr int kPatients = 5000;

std::vector<Patient> patients() {
  static const char* const kLast[] = {"Doe", "Roe", "Poe", "Smith", "Garcia", "Nguyen", "Okafor", "Ünal"};
  static const char* const kFirst[] = {"John", "Jane", "Ed", "Maria", "Wei", "Ada", "Élodie", "Sam"};
  std::vector<Patient> list;
  const QDateTime now = QDateTime::currentDateTime();
  for (int i = 0; i < kPatients; ++i) {
    list.push_back(Patient({.id = "p" + std::to_string(i),
                            .firstName = std::string(kFirst[i % 8]),
                            .lastName = std::string(kLast[(i / 8) % 8]) + std::to_string(i),
                            .history = "Cough for two days.",
                            .completed = i % 5 == 0,
                            .updatedAt = LocalDateTime::fromQDateTime(now.addSecs(-i * 60 * 17))}));
  }
  return list;
}

// The providers of the main frame over a live list that holds `kPatients` patients.
struct LiveList {
  async::StreamController<std::vector<Patient>> source;
  std::shared_ptr<state::Container> root = state::Container::create(
      {fbPatientListProvider.overrideWith([source = source](state::Ref) { return source.stream(); }),
       selectedPatientIdProvider.overrideWithValue(std::string("0"))});
  async::Subscription watcher = root->listen(filteredPatientListMapProvider, [](const auto&, const auto&) {});

  LiveList() {
    source.add(patients());
    async::runPendingWork();
  }
};

// One change of the search text: the open patients that match, grouped by day.
void FilterAndGroup(benchmark::State& state) {
  LiveList live;
  const std::vector<std::string> queries{"", "doe", "e, j", "smith12"};
  std::size_t round = 0;
  std::size_t shown = 0;
  for (auto _ : state) {
    live.root->notifier(searchQueryProvider)->setState(queries[round++ % queries.size()]);
    const PatientDayMap days = live.root->read(filteredPatientListMapProvider);
    for (const auto& day : days) shown += day.patients.size();
    benchmark::DoNotOptimize(shown);
  }
  state.counters["patients"] = kPatients;
  state.SetLabel("search text changed each round");
}
BENCHMARK(FilterAndGroup)->Unit(benchmark::kMillisecond);

// The list built and on screen with every open patient, then scrolled a page at a time to the
// bottom, each page painted.
void ShowAndScroll(benchmark::State& state) {
  LiveList live;
  double scrollMs = 0;
  int pages = 0;
  for (auto _ : state) {
    QElapsedTimer shown;
    shown.start();
    PatientListView view(live.root);
    view.resize(240, 700);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view)) state.SkipWithError("no display");
    view.repaint();
    const double showMs = shown.nsecsElapsed() / 1e6;

    QElapsedTimer scrolled;
    scrolled.start();
    QScrollBar* bar = view.list()->verticalScrollBar();
    pages = 0;
    while (bar->value() < bar->maximum()) {
      bar->setValue(bar->value() + view.list()->viewport()->height());
      view.list()->viewport()->repaint();
      ++pages;
    }
    scrollMs = scrolled.nsecsElapsed() / 1e6;
    state.counters["show_ms"] = showMs;
    state.counters["rows"] = view.model()->rowCount();
  }
  state.counters["scroll_ms"] = scrollMs;
  state.counters["pages"] = pages;
  state.counters["ms_per_page"] = pages ? scrollMs / pages : 0;
}
BENCHMARK(ShowAndScroll)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace zovra::app

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
