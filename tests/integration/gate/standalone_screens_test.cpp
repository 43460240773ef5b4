/*
 * Checks the gate screens. The routed no-connection screen reads connectivity through a state
 * container; the stand-alone no-connection screen and the update-required screen work without one;
 * restoreLargeWindow is also checked on its own. Window changes are seen through
 * RecordingWindowControl, which logs each call as a string, so tests compare whole call sequences
 * such as kRestoreCalls, while the display plugin is the real Qt one. SettableNetworkStatus lets a
 * test choose the connectivity report and count subscriptions to it. Each screen is hosted in a
 * ScreenWindow, which serves the named picture checks and finds child widgets by object name.
 */
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include "app/features/gate/no_connection_screen.h"
#include "app/features/gate/update_required_screen.h"
#include "app/services/connectivity_provider.h"
#include "app/services/ui_engine_provider.h"
#include "app/widgets/button.h"
#include "app/window/restore_large_window.h"
#include "async/blocking_wait.h"
#include "plugins/display_info/linux/qt_display_info_plugin.h"
#include "plugins/network_status/network_status_plugin.h"
#include "support/fixture_engine.h"
#include "support/layout_checks.h"
#include "support/recording_window_control.h"
#include "support/screen_window.h"

// The no-connection screen (on the router's page and as a stand-alone application without a
// state container) and the update-required application.
namespace zovra::app {
namespace {

using plugins::ConnectionKind;
using plugins::ConnectivityReport;

// The calls expected when a compact window is restored to the large size, in order: bounds, then
// title bar style, then minimum size.
const std::vector<std::string> kRestoreCalls{"setBounds 240,212 800x600", "setTitleBarStyle normal, buttons shown",
                                             "setMinimumSize 700x500"};

// The computer's connectivity as a test sets it; like the real monitor, a new subscriber
// first gets the state as it is now. Offline cannot be produced on this machine otherwise.
class SettableNetworkStatus final : public plugins::NetworkStatusPlugin {
 public:
  QCoro::Task<ConnectivityReport> checkConnectivity() override { co_return current; }
  // Each subscription is counted and at once emits the current report; the returned empty function
  // gives the stream nothing to run on cancel.
  async::Stream<ConnectivityReport> connectivityChanges() override {
    ++subscriptions;
    return async::Stream<ConnectivityReport>(
        [this](const async::StreamSink<ConnectivityReport>& sink) -> std::function<void()> {
          sink.add(current);
          return {};
        });
  }
  // Starts with no connection, so a fresh container reads isOfflineProvider as true.
  ConnectivityReport current{ConnectionKind::none};
  int subscriptions = 0;
};

class StandAloneScreens : public ::testing::Test {
 protected:
  std::shared_ptr<test_support::RecordingWindowControl> window =
      std::make_shared<test_support::RecordingWindowControl>();
  std::shared_ptr<plugins::DisplayInfoPlugin> displays = std::make_shared<plugins::QtDisplayInfoPlugin>();

  // Waits up to 5 s for count calls past start, then returns every call from start on. Extra calls
  // stay in the result, so an exact comparison catches them, and start is clamped to the list size
  // so the slice is never out of range.
  std::vector<std::string> callsAfter(std::size_t start, std::size_t count) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->calls.size() >= start + count; }, 5000));
    return {window->calls.begin() + static_cast<long>(std::min(start, window->calls.size())), window->calls.end()};
  }
};

TEST_F(StandAloneScreens, RoutedTryAgainAsksTheMonitorAfreshAndOnlyAnOnlineReportClearsTheGate) {
  auto engine = test_support::startFixtureEngine(FIXTURE_APP_MODULE);
  auto network = std::make_shared<SettableNetworkStatus>();
  engine->pluginRegistrar(plugins::NetworkStatusPlugin::kPluginName)->bind<plugins::NetworkStatusPlugin>(network);
  engine->pluginRegistrar(plugins::WindowControlPlugin::kPluginName)->bind<plugins::WindowControlPlugin>(window);
  engine->pluginRegistrar(plugins::DisplayInfoPlugin::kPluginName)->bind<plugins::DisplayInfoPlugin>(displays);
  auto root = state::Container::create({uiEngineProvider.overrideWithValue(engine.get())});
  // The listener keeps isOfflineProvider active, and runPendingWork lets the first subscription
  // deliver its offline report.
  auto router = root->listen(isOfflineProvider, [](const bool&, const bool&) {});
  async::runPendingWork();
  ASSERT_TRUE(root->read(isOfflineProvider));

  ScreenWindow shown(NoConnectionScreen::routed(root));
  EXPECT_TRUE(shown.picture("no-connection-full"));
  shown.resize({700, 500});
  // At the 700x500 minimum size no widget may be clipped.
  EXPECT_EQ(clippedWidgets(shown.window), std::vector<std::string>{});
  EXPECT_TRUE(shown.picture("no-connection-full-700x500"));
  QTest::mouseClick(shown.find<Button>("TryAgain"), Qt::LeftButton);
  QTest::qWait(20);
  // Each tap on Try Again subscribes afresh: 2 after the first tap, 3 after the second.
  EXPECT_EQ(network->subscriptions, 2) << "asked afresh";
  EXPECT_TRUE(root->read(isOfflineProvider)) << "still offline: the screen stays";

  // Only once the report says wifi does the next tap clear the offline state.
  network->current = {ConnectionKind::wifi};
  QTest::mouseClick(shown.find<Button>("TryAgain"), Qt::LeftButton);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !root->read(isOfflineProvider); }, 2000));
  EXPECT_EQ(network->subscriptions, 3);
}

TEST_F(StandAloneScreens, StandAloneNoConnectionBuildsWithoutStateAndRestartsOnTryAgain) {
  int relaunches = 0;
  Relaunch relaunch = [&relaunches]() -> QCoro::Task<void> {
    ++relaunches;
    co_return;
  };
  ScreenWindow shown(NoConnectionScreen::standAlone(window, displays, relaunch));
  QTest::mouseClick(shown.find<Button>("TryAgain"), Qt::LeftButton);
  EXPECT_EQ(relaunches, 1);

  shown.resize({260, 50});
  EXPECT_TRUE(shown.picture("no-connection-compact"));
  EXPECT_EQ(shown.find<QWidget>("DragHandle"), nullptr) << "no drag handle";
  auto* area = shown.find<QWidget>("CompactGateLine");
  ASSERT_NE(area, nullptr);
  // Calls made before the taps are left out by comparing only from start.
  const std::size_t start = window->calls.size();
  QTest::mouseClick(area, Qt::LeftButton, {}, QPoint(30, 25));
  // Waiting past the double-click interval ensures the single click cannot later count as half of
  // a double click.
  QTest::qWait(QApplication::doubleClickInterval() + 50);
  EXPECT_EQ(window->calls.size(), start) << "a single tap does nothing";
  QTest::mouseDClick(area, Qt::LeftButton, {}, QPoint(30, 25));
  EXPECT_EQ(callsAfter(start, kRestoreCalls.size()), kRestoreCalls);
}

TEST_F(StandAloneScreens, UpdateRequiredLeavesTheTopAndADoubleTapGivesA700By500WindowCentred) {
  ScreenWindow shown(std::make_unique<UpdateRequiredScreen>(window, displays), {700, 500});
  EXPECT_TRUE(QTest::qWaitFor([&] { return !window->calls.empty(); }, 2000));
  // The first window call the screen makes turns always-on-top off.
  EXPECT_EQ(window->calls.front(), "setAlwaysOnTop off");
  EXPECT_TRUE(shown.picture("update-required"));
  // The large window it may first appear in.
  shown.resize({800, 600});
  EXPECT_TRUE(shown.picture("update-required-800x600"));
  shown.resize({700, 500});
  const std::size_t start = window->calls.size();
  QTest::mouseDClick(shown.find<QWidget>("UpdateRequiredArea"), Qt::LeftButton, {}, QPoint(100, 100));
  // A double tap must issue the three restore calls in order, with bounds sized 700x500.
  EXPECT_EQ(callsAfter(start, 3), (std::vector<std::string>{"setBounds 290,262 700x500",
                                                              "setTitleBarStyle normal, buttons shown",
                                                              "setMinimumSize 700x500"}));
}

TEST_F(StandAloneScreens, RestoreLargeWindowAwaitsEachStepInOrder) {
  // Starting from the compact 260x50 size, the awaited restore must issue exactly the three calls
  // in order and leave the recorded minimum at 700x500.
  window->size = QSizeF(260, 50);
  async::blockingWait(restoreLargeWindow(window, displays));
  EXPECT_EQ(window->calls, kRestoreCalls);
  EXPECT_EQ(window->minimumSize, QSizeF(700, 500));
}

}  // namespace
}  // namespace zovra::app
