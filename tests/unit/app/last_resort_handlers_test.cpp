/*
 * Checks that LastResortHandlers postpone a restart while a consultation still needs the process,
 * for two blocking conditions in turn: a running recording, and a failed task that keeps its
 * audio. In each row, two errors on one handler produce one message, one console line and a
 * waiting gate, but no relaunch. Ending the condition then yields exactly one relaunch that
 * carries the restart budget. Relaunch and network status are bound to recording and always-online
 * plugins on one fixture engine shared by both rows.
 */
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <QObject>
#include <QTest>
#include <gtest/gtest.h>

#include "app/last_resort_handlers.h"
#include "app/providers/ai_session_flags.h"
#include "app/providers/ai_tasks.h"
#include "app/services/message_area_key_provider.h"
#include "app/services/snackbar_message_provider.h"
#include "async/loop.h"
#include "plugins/network_status/network_status_plugin.h"
#include "plugins/relaunch/relaunch_plugin.h"
#include "support/console_capture.h"
#include "support/fixture_engine.h"

// The last-resort handlers while a consultation runs: a fatal error prints a line and shows one
// message, and the restart waits until the recording has stopped and no task holds unsent audio.
namespace zovra::app {
namespace {

// Records each relaunch environment instead of restarting.
class RecordingRelaunch final : public plugins::RelaunchPlugin {
 public:
  QCoro::Task<void> relaunch(plugins::RelaunchEnvironment environment) override {
    relaunches.push_back(std::move(environment));
    co_return;
  }
  std::vector<plugins::RelaunchEnvironment> relaunches;
};

// Always reports an ethernet connection.
class Online final : public plugins::NetworkStatusPlugin {
 public:
  QCoro::Task<plugins::ConnectivityReport> checkConnectivity() override {
    co_return plugins::ConnectivityReport{plugins::ConnectionKind::ethernet};
  }
  async::Stream<plugins::ConnectivityReport> connectivityChanges() override { return reports.stream(); }
  async::StreamController<plugins::ConnectivityReport> reports;
};

class MessageRecorder final : public QObject, public MessageSink {
 public:
  void showMessage(SnackMessage message) override { shown.push_back(std::move(message.text)); }
  std::vector<std::string> shown;
};

// The id t1 is the task that the second row's end updates to completed.
AITask taskWithStatus(TaskStatus status) {
  AITaskFields fields;
  fields.id = "t1";
  fields.patientId = "p1";
  fields.status = status;
  return AITask(std::move(fields));
}

// Runs queued work twenty times, so work queued by earlier passes runs too.
void settle() {
  for (int turn = 0; turn < 20; ++turn) async::runPendingWork();
}

TEST(LastResortHandlersTest, AFatalErrorDuringAConsultationRestartsOnlyOnceTheNotesAreDone) {
  struct Row {
    const char* name;
    bool viewError;  // else an error that escaped a task nobody awaited
    std::function<void(state::Container&)> begin;
    std::function<void(state::Container&)> end;
  };
  const std::vector<Row> rows{
      {"a recording runs", true,
       [](state::Container& root) { root.notifier(aiIsRecordingProvider)->set(true); },
       [](state::Container& root) { root.notifier(aiIsRecordingProvider)->set(false); }},
      {"a failed task keeps its audio for a retry", false,
       [](state::Container& root) { root.notifier(aiTasksProvider)->addTask(taskWithStatus(TaskStatus::error)); },
       [](state::Container& root) { root.notifier(aiTasksProvider)->updateTaskStatus("t1", TaskStatus::completed); }},
  };
  const auto engine = test_support::startFixtureEngine(FIXTURE_APP_MODULE);
  const auto relaunch = std::make_shared<RecordingRelaunch>();
  engine->pluginRegistrar(plugins::RelaunchPlugin::kPluginName)->bind<plugins::RelaunchPlugin>(relaunch);
  engine->pluginRegistrar(plugins::NetworkStatusPlugin::kPluginName)
      ->bind<plugins::NetworkStatusPlugin>(std::make_shared<Online>());
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The engine and plugins are shared by the rows, so the relaunch list is emptied for each row.
    // The state, message area and handlers are new each time.
    relaunch->relaunches.clear();
    const auto root = state::Container::create();
    MessageRecorder area;
    const async::Subscription rootView = root->listen(messageAreaKeyProvider, [](const auto&, const auto&) {});
    root->read(messageAreaKeyProvider)->bind(&area);
    const auto handlers = std::make_shared<LastResortHandlers>(*engine, RestartBudget());
    handlers->watchConsultation(root);
    row.begin(*root);

    test_support::ConsoleCapture console;
    // Two errors check that a second one adds no message and no restart.
    for (int error = 0; error < 2; ++error) {
      const auto fault = std::make_exception_ptr(std::runtime_error("boom"));
      // viewError picks the view-error path; otherwise the error takes the path for one that
      // escaped an unawaited task.
      row.viewError ? handlers->handleViewError(fault) : handlers->handleAsynchronousError(fault);
      settle();
    }
    EXPECT_TRUE(relaunch->relaunches.empty()) << "restarted in the middle of the notes";
    EXPECT_EQ(area.shown, (std::vector<std::string>{RestartGate::kPostponedMessage})) << "one message, however many errors";
    EXPECT_TRUE(console.printed("Restart postponed: a recording runs or a task holds unsent audio"));
    EXPECT_TRUE(handlers->gate().restartWaiting());

    // Ending the condition should release the waiting restart within five seconds.
    row.end(*root);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !relaunch->relaunches.empty(); }, 5000));
    ASSERT_EQ(relaunch->relaunches.size(), 1u);
    // The relaunch environment carries the restart budget variable.
    EXPECT_TRUE(relaunch->relaunches[0].contains(RestartBudget::kEnvironmentVariable)) << "the count goes along";
    // The relaunch shows no further message.
    EXPECT_EQ(area.shown.size(), 1u);
  }
}

}  // namespace
}  // namespace zovra::app
