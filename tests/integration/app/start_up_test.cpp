/*
 * Checks which screen start-up shows (no-connection, installed update, portable update, main
 * application or start error) by running the same steps as the entry point: the feed is served by
 * a local scripted server, fetched, and its result handed to appRunner. Start-up reaches its
 * plugins only through fakes bound to a fixture engine in SetUp: a network report fixed by the
 * test, an update checker and a window control that both record each call as text. The tests
 * compare those texts and the root widget's object name with expected values. Start-up hands its
 * root widget to showRootView, which stores it in `root`, and rows reset `root` before the next
 * start.
 */
#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "app/app_runner.h"
#include "app/features/start_up/start_error_screen.h"
#include "app/services/preferences_store.h"
#include "app/services/update/portable_detector.h"
#include "app/services/update/portable_update_service.h"
#include "app/services/update/update_attempt.h"
#include "app/services/update/update_feed.h"
#include "app/services/update/update_file_system.h"
#include "app/widgets/message_area.h"
#include "app/window/restore_large_window.h"
#include "app/window/window_centering.h"
#include "async/blocking_wait.h"
#include "backend/plugins/backend_kit.h"
#include "integration/update/scripted_http_server.h"
#include "plugins/display_info/linux/qt_display_info_plugin.h"
#include "plugins/network_status/network_status_plugin.h"
#include "plugins/update_check/update_check_plugin.h"
#include "support/fixture_engine.h"
#include "support/peers/auth_emulator.h"
#include "support/peers/peer_suite.h"
#include "support/recording_window_control.h"
#include "support/screen_pictures.h"

// The start-up's decision between the no-connection screen, an update (installed or portable)
// and the main application, with the update feed served on 127.0.0.1, the backend on the Auth
// emulator and a window control that writes down what start-up does to the window.
namespace zovra::app {
namespace {

using namespace std::chrono_literals;
using plugins::ConnectionKind;
using plugins::ConnectivityReport;

// Each connectivity check answers with whatever `report` holds at that moment, so a test sets it
// before starting; `checks` counts the calls, and `reports` yields only what a test pushes into
// it.
class FixedNetworkStatus final : public plugins::NetworkStatusPlugin {
 public:
  QCoro::Task<ConnectivityReport> checkConnectivity() override {
    ++checks;
    ConnectivityReport current = report;  // co_return of a member would move it out
    co_return current;
  }
  async::Stream<ConnectivityReport> connectivityChanges() override { return reports.stream(); }
  ConnectivityReport report{ConnectionKind::ethernet};
  int checks = 0;
  async::StreamController<ConnectivityReport> reports;
};

// Each call is stored as one line of text, and the tests compare these lines verbatim with
// Row::updateCalls, so the formats here must match those lines; for example, an interval of zero
// seconds is stored as "setScheduledCheckInterval 0".
class RecordingUpdateCheck final : public plugins::UpdateCheckPlugin {
 public:
  QCoro::Task<void> setFeedUrl(std::string feedUrl) override {
    calls.push_back("setFeedUrl " + feedUrl);
    co_return;
  }
  QCoro::Task<void> checkForUpdates(plugins::UpdateCheckMode mode) override {
    calls.push_back(mode == plugins::UpdateCheckMode::foreground ? "checkForUpdates foreground"
                                                                 : "checkForUpdates background");
    co_return;
  }
  QCoro::Task<void> setScheduledCheckInterval(std::chrono::seconds interval) override {
    calls.push_back("setScheduledCheckInterval " + std::to_string(interval.count()));
    co_return;
  }
  std::vector<std::string> calls;
};

// A copy that counts as portable (a Windows executable outside the installed folders) or as
// installed (a Linux one under /usr).
std::shared_ptr<const PortableDetector> detector(bool portable) {
  // The environment passed is empty, so no variable from the test's own process reaches the
  // detector; only the platform and the executable path differ between the two kinds of copy.
  return std::make_shared<PortableDetector>(PortableDetector::Context{
      portable ? PortableDetector::Platform::windows : PortableDetector::Platform::linux,
      portable ? QStringLiteral("C:/Tools/Zovra/zovra.exe") : QStringLiteral("/usr/bin/env"),
      QProcessEnvironment(), UpdateFileSystem::real()});
}

// Builds a feed with a single item whose version attribute is `version`, inserted twice, into the
// version and the download name. Compared with the start version "0.3.7+0", "0.3.8" and "0.4.0"
// count as newer, "0.3.7" as the same and "0.3.6" as older.
QByteArray appcast(const char* version) {
  return QByteArray(R"(<rss xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle"><channel><item>)"
                    R"(<enclosure sparkle:os="windows" sparkle:version=")") +
         version + R"(" url="https://example.com/zovra-)" + version + R"(-setup.exe"/></item></channel></rss>)";
}

// The window calls of an online start, in order, as windowCalls reports them: the first call is
// dropped by the caller, and setPosition is stripped of its coordinates.
const std::vector<std::string> kWindowPreparation{"waitUntilReadyToShow",
                                                  "setTitleBarStyle normal, buttons hidden",
                                                  "isFullScreen",
                                                  "isMaximized",
                                                  "isMinimized",
                                                  "setSize 800x600",
                                                  // centring, on the display of the cursor
                                                  "getSize",
                                                  "setPosition",
                                                  "setMinimumSize 700x500",
                                                  "setBackgroundColor #000000",
                                                  "setSkipTaskbar off",
                                                  "show",
                                                  "focus"};

class StartUpTest : public testing::PeerSuite<testing::AuthEmulator> {
 protected:
  // The peer suite starts first so the Auth emulator is up before any start. Every plugin is bound
  // before a test calls start, so start-up reaches the fakes rather than real plugins. Display
  // information is the real Qt plugin, so centring uses the screens the test runs on.
  void SetUp() override {
    testing::PeerSuite<testing::AuthEmulator>::SetUp();
    engine = test_support::startFixtureEngine(FIXTURE_APP_MODULE);
    engine->pluginRegistrar(plugins::NetworkStatusPlugin::kPluginName)->bind<plugins::NetworkStatusPlugin>(network);
    engine->pluginRegistrar(plugins::WindowControlPlugin::kPluginName)->bind<plugins::WindowControlPlugin>(window);
    engine->pluginRegistrar(plugins::DisplayInfoPlugin::kPluginName)
        ->bind<plugins::DisplayInfoPlugin>(std::make_shared<plugins::QtDisplayInfoPlugin>());
    engine->pluginRegistrar(plugins::UpdateCheckPlugin::kPluginName)->bind<plugins::UpdateCheckPlugin>(updates);
    engine->pluginRegistrar(backend::BackendCore::kPluginName)->bind<backend::BackendCore>(kit);
    engine->pluginRegistrar(backend::BackendAuth::kPluginName)->bind<backend::BackendAuth>(kit);
  }

  StartUpContext context(bool portable) {
    StartUpContext start;
    start.engine = engine.get();
    start.config.backend.apiKey = testing::AuthEmulator::kApiKey;
    start.config.backend.appId = "1:1234:web:abcd";
    start.config.backend.projectId = "demo-zovra";
    // Firestore and storage point at port 1 of the loopback address; only identity toolkit and
    // secure token reach the emulator.
    start.config.backend.endpoints.firestore = "127.0.0.1:1";
    start.config.backend.endpoints.firestoreTls = false;
    start.config.backend.endpoints.identityToolkit = peer->identityToolkitUrl();
    start.config.backend.endpoints.secureToken = peer->secureTokenUrl();
    start.config.backend.endpoints.storage = "http://127.0.0.1:1";
    // The sign-in portal is the base address of the feed server.
    start.config.signIn.webPortalAddress = feed.url("").toStdString();
    start.version = "0.3.7+0";
    start.detector = detector(portable);
    // Each call opens a new store on the same file in the temporary folder; the portable update
    // attempt below uses that same file.
    start.openPreferences = [this] { return std::make_shared<PreferencesStore>(folder.filePath("preferences.ini")); };
    start.portableUpdates = [this] {
      PortableUpdateService::Context updates = PortableUpdateService::systemContext({});
      updates.attempt = std::make_shared<UpdateAttempt>(
          std::make_shared<PreferencesStore>(folder.filePath("preferences.ini")), "0.3.7+0");
      return std::make_shared<PortableUpdateService>(std::move(updates));
    };
    // Exiting does nothing, so a start path that would end the process leaves the test running.
    start.exitProcess = [](int) {};
    start.showRootView = [this](std::unique_ptr<QWidget> view) { root = std::move(view); };
    return start;
  }

  // Start-up as the application's entry runs it: the feed, then appRunner.
  void start(bool portable, const char* feedVersion) {
    // The answer has to be registered before the fetch below, which reads /appcast.xml from this
    // server.
    feed.answer("/appcast.xml", {200, appcast(feedVersion)});
    StartUpContext starting = context(portable);
    auto fetch = fetchDsnAndLatestVersion(updateFeedSettings(starting.config), starting.detector);
    const FeedResult result = async::blockingWait(std::move(fetch));
    async::blockingWait(appRunner(std::move(starting), result));
  }

  // The window calls, with the centring's position left out (it depends on the display).
  std::vector<std::string> windowCalls() {
    // Waits up to five seconds for "focus", the last call of kWindowPreparation. If it never
    // comes, the expectation fails but the calls recorded so far are still returned for
    // comparison.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !window->calls.empty() && window->calls.back() == "focus"; }, 5000));
    std::vector<std::string> calls;
    for (std::string call : window->calls) {
      // rfind with position 0 is a prefix test: "setPosition 412,230" becomes "setPosition",
      // because the numbers depend on the display.
      if (call.rfind("setPosition", 0) == 0) call = "setPosition";
      calls.push_back(call);
    }
    return calls;
  }

  std::string rootName() const { return root ? root->objectName().toStdString() : "(none)"; }

  // The kit is shared, so its initialised and signed-in state carries over from one row of a table
  // to the next.
  std::shared_ptr<backend::BackendKit> kit = backend::BackendKit::shared();
  std::shared_ptr<FixedNetworkStatus> network = std::make_shared<FixedNetworkStatus>();
  std::shared_ptr<test_support::RecordingWindowControl> window =
      std::make_shared<test_support::RecordingWindowControl>();
  std::shared_ptr<RecordingUpdateCheck> updates = std::make_shared<RecordingUpdateCheck>();
  testing::ScriptedHttpServer feed;
  QTemporaryDir folder;
  std::shared_ptr<ui::UiEngine> engine;
  std::unique_ptr<QWidget> root;
};

TEST_F(StartUpTest, OfflineShowsOnlyTheNoConnectionScreenAndTouchesNothingElse) {
  // With no connection, start-up must stop at the no-connection screen, before any update check or
  // backend set-up.
  network->report = {ConnectionKind::none};
  start(false, "0.4.0");
  EXPECT_EQ(rootName(), "NoConnectionScreen");
  EXPECT_TRUE(updates->calls.empty());
  EXPECT_FALSE(kit->isInitialized()) << "no backend without a connection";
  // The window keeps the host's size and place.
  for (const std::string& call : window->calls) EXPECT_EQ(call.rfind("set", 0), std::string::npos) << call;
}

TEST_F(StartUpTest, EachFeedVersionLeadsToItsStart) {
  struct Row {
    const char* name;
    bool portable;
    const char* feedVersion;
    std::string root;
    std::vector<std::string> updateCalls;
    // False only for the portable update row, which is checked without a backend.
    bool backend = true;  // initialised, then signed out
  };
  const std::string feedAddress = feed.url("/appcast.xml").toStdString();
  const std::vector<Row> rows{
      {"portable copy, newer feed", true, "0.3.8", "PortableUpdateScreen", {}, false},
      {"installed copy, newer feed", false, "0.4.0", "UpdateRequiredScreen",
       {"setFeedUrl " + feedAddress, "checkForUpdates foreground", "setScheduledCheckInterval 0"}},
      {"same version", false, "0.3.7", "RootScope", {}},
      {"older feed, portable copy", true, "0.3.6", "RootScope", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Clearing both records and the previous root keeps one row's calls and screen out of the next
    // row's checks.
    window->calls.clear();
    updates->calls.clear();
    root.reset();
    start(row.portable, row.feedVersion);
    EXPECT_EQ(rootName(), row.root);
    EXPECT_EQ(updates->calls, row.updateCalls);
    // Every online start prepares the window; all but a portable update first initialise the
    // backend and sign out.
    if (row.backend) {
      EXPECT_TRUE(kit->isInitialized());
      EXPECT_FALSE(kit->auth()->currentUser().has_value());
    }
    std::vector<std::string> calls = windowCalls();
    // Removes the first recorded call, which kWindowPreparation does not list.
    calls.erase(calls.begin());  // ensureInitialized
    // The main application's router switches the window out of main mode meanwhile.
    std::erase_if(calls, [](const std::string& call) {
      // Drops the calls made by the main application's router, which vary with timing and so are
      // left out of the comparison.
      return call.rfind("setAlwaysOnTop", 0) == 0 || call == "setTitleBarStyle normal, buttons shown";
    });
    EXPECT_EQ(calls, kWindowPreparation);
    root.reset();
  }
}

// A portable copy whose backend cannot start (here: no API key) still reaches the update that
// repairs it.
TEST_F(StartUpTest, ANewerPortablePackageComesBeforeABrokenBackend) {
  feed.answer("/appcast.xml", {200, appcast("0.3.8")});
  StartUpContext starting = context(true);
  // Without an API key the backend cannot be set up; the newer portable package must still decide
  // the screen.
  starting.config.backend.apiKey.clear();
  auto fetch = fetchDsnAndLatestVersion(updateFeedSettings(starting.config), starting.detector);
  const FeedResult result = async::blockingWait(std::move(fetch));
  async::blockingWait(appRunner(std::move(starting), result));
  EXPECT_EQ(rootName(), "PortableUpdateScreen");
  EXPECT_EQ(windowCalls().back(), "focus");
  root.reset();
}

TEST_F(StartUpTest, DeviceSettingsThatCannotBeReadAreResetAndTheSnackbarSaysSo) {
  const QString settings = folder.filePath("preferences.ini");
  QFile damaged(settings);
  ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
  // Cut off in the middle of a section's name.
  damaged.write("[General]\nnumpadEnabled=true\n[Gen");
  damaged.close();
  // The feed version equals the start version, so start-up goes on to the main application, which
  // is where the damaged settings are read.
  start(false, "0.3.7");
  ASSERT_EQ(rootName(), "RootScope");
  const auto* area = root->findChild<MessageArea*>();
  ASSERT_TRUE(area);
  EXPECT_EQ(area->currentMessage(), PreferencesStore::kResetMessage);
  // The unreadable file is kept beside the new one under a name with an "unreadable-" suffix, and
  // exactly one such copy must exist.
  EXPECT_EQ(QDir(folder.path()).entryList({"preferences.ini.unreadable-*"}).size(), 1);
}

TEST_F(StartUpTest, ABackendThatCannotBeSetUpShowsTheErrorScreenWithTheReason) {
  feed.answer("/appcast.xml", {200, appcast("0.3.7")});
  StartUpContext starting = context(false);
  starting.config.backend.apiKey.clear();
  // An empty FeedResult stands for a feed that found nothing, so the failing backend set-up alone
  // decides the screen.
  async::blockingWait(appRunner(std::move(starting), FeedResult{}));
  ASSERT_EQ(rootName(), "StartErrorScreen");
  const auto* reason = root->findChild<QLabel*>("StartErrorReason");
  ASSERT_TRUE(reason);
  EXPECT_TRUE(reason->text().startsWith("The connection to the Zovra service could not be set up: "))
      << reason->text().toStdString();
  EXPECT_TRUE(root->findChild<QWidget*>("TryAgain"));
  // No restart and no window preparation: the reason stays on screen.
  EXPECT_EQ(std::count(window->calls.begin(), window->calls.end(), "setSize 800x600"), 0);
  root->resize(800, 600);
  EXPECT_TRUE(test_support::showsSomething(test_support::saveScreen(*root, "start_error")));

  // After errors that kept coming back: the last one can be long, and is shown whole.
  std::string longError = "It stopped on an error again after restarting 3 times within 2 minutes. The last error: ";
  // Forty repetitions make a reason far longer than one line, so its height has to grow with the
  // wrapped text.
  for (int part = 0; part < 40; ++part) longError += "Missing or insufficient permissions at users/u1/dailyStats; ";
  StartErrorScreen repeated(QString::fromStdString(longError), [] {}, window,
                            std::make_shared<plugins::QtDisplayInfoPlugin>());
  repeated.resize(800, 600);
  EXPECT_TRUE(test_support::showsSomething(test_support::saveScreen(repeated, "start_error_long_reason")));
  const auto* shownReason = repeated.findChild<QLabel*>("StartErrorReason");
  ASSERT_TRUE(shownReason);
  // The height the label needs to show all of its text at its current width; a smaller actual
  // height means lines are cut off.
  const int needed = shownReason->heightForWidth(shownReason->width());
  EXPECT_GE(shownReason->height(), needed) << "the reason is cut: " << shownReason->height() << " < " << needed;
}

// What a newcomer sees at the first start with the shipped configuration.
std::string newcomersReason() {
  // Only the shipped endpoints are filled in; the remaining options are left at their defaults, so
  // requireBackendOptions throws and its message becomes the reason. "(nothing missing)" is
  // returned only if it does not throw.
  AppConfig shipped;
  shipped.backend.endpoints = {"firestore.googleapis.com:443", true, "https://identitytoolkit.googleapis.com/v1",
                               "https://securetoken.googleapis.com/v1", "https://firebasestorage.googleapis.com", ""};
  try {
    requireBackendOptions(shipped, "/opt/zovra/config/zovra.json");
  } catch (const AppConfigError& error) {
    return error.what();
  }
  return "(nothing missing)";
}

TEST_F(StartUpTest, TheErrorScreenTakesTheLargeWindowCentredOnTheDisplayUnderThePointer) {
  const auto displays = std::make_shared<plugins::QtDisplayInfoPlugin>();
  // Computed once with the same display plugin the screens use, so each row expects the same
  // rounded setBounds line.
  const QPointF centred = async::blockingWait(centredPositionUnderCursor(displays, kLargeWindowSize));
  const std::string largeCentred =
      "setBounds " + std::to_string(qRound(centred.x())) + "," + std::to_string(qRound(centred.y())) + " 800x600";
  struct Row {
    const char* name;
    QSizeF size;
    std::vector<std::string> calls;
  };
  // The host's first window and the strip differ from the large size, so the screen moves and
  // resizes the window to the large centred bounds. A window already at kLargeWindowSize gets only
  // getSize and keeps its place.
  const std::vector<Row> rows{
      {"the host's first window", {1280, 720},
       {"setAlwaysOnTop off", "getSize", largeCentred, "setTitleBarStyle normal, buttons shown",
        "setMinimumSize 700x500"}},
      {"the strip", {260, 50},
       {"setAlwaysOnTop off", "getSize", largeCentred, "setTitleBarStyle normal, buttons shown",
        "setMinimumSize 700x500"}},
      {"the large window, where the physician left it", kLargeWindowSize, {"setAlwaysOnTop off", "getSize"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    window->calls.clear();
    // The size the recording control is set to report back for the window in this row.
    window->size = row.size;
    StartErrorScreen screen(QString::fromStdString(newcomersReason()), [] {}, window, displays);
    screen.show();
    // Waits until the expected number of calls has been recorded, then 50 ms more, so that any
    // extra call also shows up in the comparison below.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->calls.size() >= row.calls.size(); }, 5000));
    QTest::qWait(50);
    EXPECT_EQ(window->calls, row.calls);
    screen.resize(kLargeWindowSize.toSize());
    EXPECT_TRUE(test_support::showsSomething(test_support::saveScreen(screen, "start_error_missing_options")));
  }
}

}  // namespace
}  // namespace zovra::app
