/*
 * Tests the application's state providers against a state container. The preferences store must be
 * supplied as a root override. The snackbar messenger queues texts on a manual clock and hands
 * them to whatever sink the message-area key is bound to. The offline flag follows a scripted
 * connectivity stream. Providers stay alive only while something listens to them, so several tests
 * hold a listen subscription they never use. Time passes only through ManualScheduler::advance and
 * queued async work runs only through runPendingWork, so every step happens in a fixed order.
 */
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "app/services/connectivity_provider.h"
#include "app/services/message_area_key_provider.h"
#include "app/services/preferences_store_provider.h"
#include "app/services/snackbar_message_provider.h"
#include "app/services/ui_engine_provider.h"
#include "app/widgets/message_area.h"
#include "async/blocking_wait.h"
#include "async/loop.h"
#include "async/manual_scheduler.h"
#include "engine/ui_engine.h"
#include "state/container.h"
#include "state/state_error.h"
#include "support/fixture_engine.h"

namespace zovra::app {
namespace {

using namespace std::chrono_literals;
using async::runPendingWork;
using plugins::ConnectionKind;
using plugins::ConnectivityReport;

TEST(PreferencesStoreProvider, FailsWithoutTheOverrideNamingItself) {
  auto root = state::Container::create();
  try {
    // With no override the provider throws UnimplementedError, and the message names the provider,
    // so the missing setup is easy to trace.
    root->read(preferencesStoreProvider);
    FAIL() << "reading the store without its override must fail";
  } catch (const state::UnimplementedError& error) {
    EXPECT_STREQ(error.what(), "preferencesStoreProvider must be overridden in the root state container");
  }
  QTemporaryDir folder;
  auto store = std::make_shared<PreferencesStore>(folder.filePath("preferences.ini"));
  // Supplying the store through overrideWithValue when the root container is created is the
  // required setup, and the read then yields that same shared pointer.
  auto started = state::Container::create({preferencesStoreProvider.overrideWithValue(store)});
  EXPECT_EQ(started->read(preferencesStoreProvider), store);
}

TEST(PreferencesStore, KeepsTypedValuesAcrossRunsAndReportsAnUnwritableFile) {
  QTemporaryDir folder;
  const QString path = folder.filePath("com.zovra/zovra/preferences.ini");
  {
    PreferencesStore store(path);
    EXPECT_EQ(store.readBool("numpadEnabled"), std::nullopt);
    auto writes = [&]() -> QCoro::Task<void> {
      co_await store.writeBool("numpadEnabled", true);
      co_await store.writeDouble("silenceThreshold", -42.5);
      co_await store.writeString("selectedMicrophoneId", "mic 1");
      // Writing and then removing "gone" checks that remove deletes the key instead of leaving a
      // value behind.
      co_await store.writeString("gone", "x");
      co_await store.remove("gone");
    };
    // The writes are coroutines; blockingWait runs them to completion, in this order, before the
    // scope ends.
    async::blockingWait(writes());
  }
  PreferencesStore reopened(path);
  EXPECT_EQ(reopened.readBool("numpadEnabled"), true);
  EXPECT_EQ(reopened.readDouble("silenceThreshold"), -42.5);
  EXPECT_EQ(reopened.readString("selectedMicrophoneId"), "mic 1");
  EXPECT_EQ(reopened.readString("gone"), std::nullopt);
  // Reads are typed: a key that holds a string reads as nullopt through readBool instead of being
  // converted.
  EXPECT_EQ(reopened.readBool("selectedMicrophoneId"), std::nullopt);

  // The folder of this path cannot be created, so the first write fails with
  // PreferencesStoreError.
  PreferencesStore unwritable("/proc/zovra-preferences/preferences.ini");
  EXPECT_THROW(async::blockingWait(unwritable.writeBool("numpadEnabled", true)), PreferencesStoreError);
}

class Snackbar : public testing::Test {
 protected:
  // The messenger's timers fire only when the test calls advance. scope installs this clock and is
  // declared after it, because members are built in declaration order.
  std::shared_ptr<async::ManualScheduler> clock = std::make_shared<async::ManualScheduler>();
  async::ScopedScheduler scope{clock};
  std::shared_ptr<state::Container> root = state::Container::create();
  MessageArea area;
  // The root view watches the handle for as long as it exists and binds its message area.
  async::Subscription rootView = root->listen(messageAreaKeyProvider, [](const auto&, const auto&) {});
};

TEST_F(Snackbar, ShowsOneMessageAtATimeForThreeSecondsEachInOrder) {
  // Before any area is bound the messenger cannot be built. The failed entry is invalidated, so
  // the read after binding builds it again.
  EXPECT_THROW(root->read(snackbarMessageProvider), state::StateError) << "the message area is not bound yet";
  root->invalidate(snackbarMessageProvider);
  root->read(messageAreaKeyProvider)->bind(&area);
  auto messenger = root->read(snackbarMessageProvider);
  // A second read returns the same messenger, so all callers share one queue.
  EXPECT_EQ(root->read(snackbarMessageProvider), messenger);

  messenger->setMessage("Failed to delete patient");
  // The second message, set 1 s in, waits for the first to finish its 3 s: the first shows until t
  // = 3 s (1 s + 1999 ms is still 2.999 s), the second from 3 s to 6 s, and then the area is empty
  // and hidden.
  clock->advance(1s);
  messenger->setMessage("Processing cancelled.");
  EXPECT_EQ(area.currentMessage(), "Failed to delete patient");
  clock->advance(1999ms);
  EXPECT_EQ(area.currentMessage(), "Failed to delete patient");
  clock->advance(1ms);
  EXPECT_EQ(area.currentMessage(), "Processing cancelled.");
  clock->advance(2999ms);
  EXPECT_EQ(area.currentMessage(), "Processing cancelled.");
  clock->advance(1ms);
  EXPECT_EQ(area.currentMessage(), std::nullopt);
  EXPECT_TRUE(area.isHidden());
}

TEST_F(Snackbar, NeverThrowsButPrintsWhenTheMessageAreaIsGone) {
  auto gone = std::make_unique<MessageArea>();
  root->read(messageAreaKeyProvider)->bind(gone.get());
  auto messenger = root->read(snackbarMessageProvider);
  // The area is destroyed while still bound, and setMessage then prints a line to standard output
  // instead of throwing.
  gone.reset();
  testing::internal::CaptureStdout();
  messenger->setMessage("Failed to delete patient");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "The message area no longer exists\n");
}

// A sink that is no widget: the messenger needs none.
class RecordingSink final : public QObject, public MessageSink {
 public:
  // Records each message as handed over, so the test can check its text and duration without a
  // widget.
  void showMessage(SnackMessage message) override { shown.push_back(std::move(message)); }
  std::vector<SnackMessage> shown;
};

TEST_F(Snackbar, HandsEachMessageForThreeSecondsToTheBoundSink) {
  RecordingSink sink;
  root->read(messageAreaKeyProvider)->bind(&sink);
  // The message reaches the sink at once, without advancing the clock, and carries its 3 s
  // duration for the sink to honour.
  root->read(snackbarMessageProvider)->setMessage("Processing cancelled.");
  ASSERT_EQ(sink.shown.size(), 1u);
  EXPECT_EQ(sink.shown[0].text, "Processing cancelled.");
  EXPECT_EQ(sink.shown[0].duration, 3s);
}

// The connectivity monitor of a test: the reports are whatever the test sends.
class ScriptedNetworkStatus final : public plugins::NetworkStatusPlugin {
 public:
  // The first check always returns an empty report; only reports pushed through reports change the
  // state.
  QCoro::Task<ConnectivityReport> checkConnectivity() override { co_return ConnectivityReport{}; }
  async::Stream<ConnectivityReport> connectivityChanges() override { return reports.stream(); }
  async::StreamController<ConnectivityReport> reports;
};

class Offline : public testing::Test {
 protected:
  void SetUp() override {
    engine = test_support::startFixtureEngine(FIXTURE_APP_MODULE);
    // The scripted monitor is bound in the fixture engine's plugin registrar before the container
    // is made. The container reaches that engine through the uiEngineProvider override.
    engine->pluginRegistrar(plugins::NetworkStatusPlugin::kPluginName)->bind<plugins::NetworkStatusPlugin>(network);
    root = state::Container::create({uiEngineProvider.overrideWithValue(engine.get())});
  }

  std::shared_ptr<ScriptedNetworkStatus> network = std::make_shared<ScriptedNetworkStatus>();
  std::shared_ptr<ui::UiEngine> engine;
  std::shared_ptr<state::Container> root;
};

TEST_F(Offline, FollowsTheReportsAndCountsAsOnlineUntilTheFirstAndOnErrors) {
  // Listening keeps the offline flag, and so its connectivity subscription, alive for the whole
  // test.
  auto router = root->listen(isOfflineProvider, [](const bool&, const bool&) {});
  EXPECT_FALSE(root->read(isOfflineProvider)) << "no report yet";

  struct Row {
    ConnectivityReport report;
    bool offline;
  };
  // A report is a list of connection kinds. It counts as offline when it is empty or every entry
  // is none, and as online once any entry is another kind, even other.
  const std::vector<Row> rows{
      {{ConnectionKind::none}, true},
      {{}, true},
      {{ConnectionKind::none, ConnectionKind::wifi}, false},
      {{ConnectionKind::none, ConnectionKind::none}, true},
      {{ConnectionKind::other}, false},  // a monitor that cannot tell
      {{ConnectionKind::ethernet}, false},
  };
  for (const auto& row : rows) {
    network->reports.add(row.report);
    // Stream events are delivered only when pending work runs, so each report is processed before
    // the flag is read.
    runPendingWork();
    EXPECT_EQ(root->read(isOfflineProvider), row.offline) << "report of " << row.report.size() << " entries";
  }
  // Going offline first lets the following check prove that the error turns the flag back to
  // online.
  network->reports.add({ConnectionKind::none});
  runPendingWork();
  network->reports.addError(std::make_exception_ptr(std::runtime_error("monitor failed")));
  runPendingWork();
  EXPECT_FALSE(root->read(isOfflineProvider)) << "an error of the monitor counts as online";
}

TEST_F(Offline, StartsAgainFromOnlineWhenWatchedAfterBeingDiscarded) {
  auto watcher = root->listen(isOfflineProvider, [](const bool&, const bool&) {});
  network->reports.add({ConnectionKind::none});
  runPendingWork();
  EXPECT_TRUE(root->read(isOfflineProvider));
  // Cancelling the only listener lets the container discard the flag. After pending work the
  // stream has no listeners and connectivityProvider no longer exists.
  watcher.cancel();
  runPendingWork();
  EXPECT_FALSE(network->reports.hasListeners()) << "discarding the flag ends the subscription";
  EXPECT_FALSE(root->exists(connectivityProvider));
  auto again = root->listen(isOfflineProvider, [](const bool&, const bool&) {});
  EXPECT_TRUE(network->reports.hasListeners());
  // The last report said none, yet the new subscription starts from online because the earlier
  // state was discarded.
  EXPECT_FALSE(root->read(isOfflineProvider));
}

}  // namespace
}  // namespace zovra::app
