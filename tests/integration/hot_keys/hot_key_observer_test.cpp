/*
 * Integration tests that hold the hot key observer on a live X server and check each press by its
 * printed console lines, the calls on a recording AI repository, the snack messages, the router
 * location and the backend documents. HotKeysTest builds the overrides, a router with three
 * routes, the recording repository, preferences in a temporary folder and an optional keyboard,
 * then captures console lines and unhandled async errors, registers both plugins and writes the
 * user record. Time moves only when the tests advance the manual scheduler: registration waits for
 * 3 s of it, and drive and hold step it while the Qt loop runs. NoteKeysTest adds a patient,
 * starts the observer and opens that patient before each test, and BrokenKeysTest swaps in a
 * keyboard that throws. The backend is started by the first suite and stopped by a global
 * environment after the last.
 */
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "app/features/hot_keys/hot_key_observer.h"
#include "app/hot_key_layer.h"
#include "app/providers/ai_session_flags.h"
#include "app/providers/ai_tasks.h"
#include "app/providers/app_router_provider.h"
#include "app/providers/selected_patient.h"
#include "app/providers/user_info_provider.h"
#include "app/repositories/ai_repository.h"
#include "app/scribe/ai_repository_provider.h"
#include "app/scribe/copy_note.h"
#include "app/services/device_preferences_providers.h"
#include "app/services/keyboard_input_provider.h"
#include "app/services/preferences_store_provider.h"
#include "async/detached.h"
#include "async/manual_scheduler.h"
#include "bridge_on_engine.h"
#include "integration/repositories/emulated_backend_test.h"
#include "keyboard_input/linux/xtest_keyboard_input.h"
#include "plugins/desktop_bridge/desktop_bridge_registration.h"
#include "plugins/engine_handle/engine_handle_plugin.h"
#include "plugins/engine_handle/engine_handle_registration.h"
#include "routing/router.h"
#include "support/paste_target_process.h"

// The six hot keys as the application holds them: the observer on the real desktop bridge
// of an X server, its presses typed through XTest, the notes pasted into another process,
// the patients in the Firestore emulator. Time is a manual clock.
namespace zovra::app {
namespace {

using namespace std::chrono_literals;
using backend::Value;
using backend::ValueList;
using desktop_bridge::HotKey;
using keyboard_input::KeyModifiers;
using keyboard_input::PhysicalKey;
using test_support::FieldReport;

// Each of the three function keys carries two operations, plain and with Control only, so the six
// constants below differ either in key or in this modifier.
constexpr KeyModifiers kControl{.control = true};
const HotKey kStart{PhysicalKey::f12, {}};
const HotKey kStartOnScreen{PhysicalKey::f12, kControl};
const HotKey kStop{PhysicalKey::f11, {}};
const HotKey kStopProcessing{PhysicalKey::f11, kControl};
const HotKey kInsert{PhysicalKey::f10, {}};
const HotKey kPasteWhole{PhysicalKey::f10, kControl};

// The session's operations as the keys call them.
class RecordingAiRepository final : public AIRepository {
 public:
  // Each session operation appends its name to calls, with startSelectedPatient adding a space and
  // the patient id, so a test compares the operations a key triggered as a plain list of strings.
  QCoro::Task<void> handlePositiveButtonPress() override { return record("handlePositiveButtonPress"); }
  QCoro::Task<void> handleNegativeButtonPress() override { return record("handleNegativeButtonPress"); }
  QCoro::Task<void> initialPress() override { return record("initialPress"); }
  QCoro::Task<void> startSelectedPatient(std::string id) override { return record("startSelectedPatient " + id); }
  QCoro::Task<void> stopProcessing() override { return record("stopProcessing"); }
  // These three do nothing and are never recorded, so a key reaching them would leave calls
  // unchanged.
  QCoro::Task<void> updatePatientRecordSection(std::string, std::string, std::string) override { co_return; }
  void cancelTask(std::string) override {}
  QCoro::Task<void> retryTask(std::string) override { co_return; }

  // Cleared by the tests before each press; holds the names in the order the operations ran.
  std::vector<std::string> calls;

 private:
  // The name is stored when the task body runs, and the task then completes without suspending.
  QCoro::Task<void> record(std::string call) {
    calls.push_back(std::move(call));
    co_return;
  }
};

// Keeps only the text of each snack message, in order; SetUp binds it to the message area so the
// observer's messages land here.
class MessageLog final : public QObject, public MessageSink {
 public:
  void showMessage(SnackMessage message) override { texts.push_back(message.text); }
  std::vector<std::string> texts;
};

// Fails every key press, as a display without key injection would.
class BrokenKeyboard final : public keyboard_input::KeyboardInput {
 public:
  // Every call throws the same error, whose text the broken-keys test expects to see both on the
  // console and in the message shown to the physician.
  void sendKeyEvent(PhysicalKey, keyboard_input::KeyAction) override {
    throw keyboard_input::KeyboardInputError("Cannot simulate keys: the X server has no XTEST extension.");
  }
  // Reports no key as held for any list of keys, so only the throwing sendKeyEvent can stop an
  // insertion on this keyboard.
  std::optional<PhysicalKey> heldKey(const std::vector<PhysicalKey>&) override { return std::nullopt; }
};

// One XTest keyboard, created on first use and shared by all tests, types the physician's presses;
// it stays apart from the keyboard the application sends its own keys with, which BrokenKeysTest
// replaces.
keyboard_input::KeyboardInput& testKeyboard() {
  static keyboard_input::XTestKeyboardInput keyboard;
  return keyboard;
}

// A single stroke of the key with its modifiers, for tests that do not care how long the key stays
// down; hold gives that control.
void type(const HotKey& hotKey) { testKeyboard().sendKeyStroke(hotKey.key, hotKey.modifiers); }

class HotKeysTest : public EmulatedBackendTest {
 public:
  // One backend for the suites of this file, stopped once the last has run.
  static void SetUpTestSuite() {
    // Starts the backend only while kit is unset, so every later suite in this file reuses the one
    // the first suite started.
    if (!kit) startBackend();
  }
  // Left empty so the backend outlives each suite; stopBackend reaches the base teardown and is
  // called only by the global environment below.
  static void TearDownTestSuite() {}
  static void stopBackend() { EmulatedBackendTest::TearDownTestSuite(); }

 protected:
  // The router is assigned only here, and SetUp uses it right after the base SetUp, so the base
  // must call this first. "/:patientId" takes any other single segment, such as "/p7", and "/0" is
  // the list the note tests wait to return to.
  std::vector<state::Override> moreOverrides() override {
    routing::RouterConfig config;
    for (const char* pattern : {"/0", "/startAi", "/:patientId"}) config.routes.push_back(routing::Route{pattern, {}, {}});
    config.initialLocation = "/0";
    router = std::make_shared<routing::Router>(std::move(config));
    std::vector<state::Override> overrides{
        appRouterProvider.overrideWithValue(router), aiRepositoryProvider.overrideWithValue(ai),
        preferencesStoreProvider.overrideWithValue(std::make_shared<PreferencesStore>(folder.filePath("prefs.ini")))};
    // Only a subclass that set keyboard before SetUp replaces the application's keyboard;
    // otherwise the provider's own stays in place.
    if (keyboard) overrides.push_back(keyboardInputProvider.overrideWithValue(keyboard));
    return overrides;
  }

  void SetUp() override {
    // Registered before the base SetUp so lines printed while the backend and the user record load
    // are captured too; onLine runs inside the printing call, before that call goes on.
    consoleSink = console::addSink([this](std::string_view line) {
      console.emplace_back(line);
      if (onLine) onLine(line);
    });
    // Collects the text of each error nobody handled, which TearDown requires to be empty.
    async::setUnhandledErrorHandler([this](std::exception_ptr error) { unhandled.push_back(async::errorText(error)); });
    EmulatedBackendTest::SetUp();
    // Routes the snack messages of the root container into messages.
    root->read(messageAreaKeyProvider)->bind(&messages);
    router->start();
    // Both plugins are registered on the engine before any observer exists, so the desktop bridge
    // it uses can take keys.
    engine_handle::registerEngineHandlePlugin(*engine->pluginRegistrar(engine_handle::EngineHandlePlugin::kPluginName));
    desktop_bridge::registerDesktopBridgePlugin(
        *engine->pluginRegistrar(desktop_bridge::DesktopBridgePlugin::kPluginName));
    // The user record the note keys read: the insertion test expects the prelimPref text in the
    // first field and the history then the ros lines in the second, following noteInsertionOrder.
    write("users/" + uid, {{"email", "ann@example.com"}, {"firstName", "Ann"}, {"lastName", "Doc"},
                           {"isApproved", true}, {"isDeveloper", false}, {"debugMode", false},
                           {"prelimPref", "Seen at the bedside."},
                           {"noteInsertionOrder", ValueList{Value("prelim"), Value("tab"), Value("history"),
                                                            Value("ros")}}});
    // The listener keeps the user provider alive for the whole test, and the blocking wait makes
    // the record loaded before the test body starts; its later reads print the getUser lines that
    // linesSince drops.
    userRecord = root->listen(userInfoProvider, [](const auto&, const auto&) {});
    async::blockingWait(root->future(userInfoProvider));
  }

  void TearDown() override {
    // Observer and root layer go first so their keys are disposed, then the loop runs 100 ms so
    // errors from that disposal still reach unhandled before the check.
    observer.reset();
    rootLayer.reset();
    QTest::qWait(100);
    EXPECT_EQ(unhandled, std::vector<std::string>{}) << "errors that would have restarted the application";
    // The handler captures this fixture, so it is cleared before the fixture is destroyed.
    async::setUnhandledErrorHandler({});
  }

  // The observer as the root view holds it, its keys registered once its 3 s have passed.
  void startObserver(std::size_t registrations = 6) {
    // The getter reads mainMode at each call, so a test that changes the field later changes how
    // the keys behave; the clock step of 3 s is what lets registration start.
    observer = std::make_unique<HotKeyObserver>(root, std::make_unique<QWidget>(), [this] { return mainMode; });
    clock->advance(3s);
    // Six by default, one per hot key; a test that leaves one key held elsewhere expects five.
    ASSERT_TRUE(waitForLines("Hotkey registered successfully for ", registrations));
  }

  std::size_t linesStartingWith(const std::string& prefix, std::size_t from = 0) const {
    std::size_t count = 0;
    // Adds 1 for each line from index from that starts with prefix, so lines printed before from
    // never count.
    for (std::size_t index = from; index < console.size(); ++index) count += console[index].starts_with(prefix);
    return count;
  }
  bool waitForLines(const std::string& prefix, std::size_t count, std::size_t from = 0) {
    // Runs the event loop while polling, for at most 10 s, and gives false on timeout rather than
    // failing.
    return QTest::qWaitFor([&] { return linesStartingWith(prefix, from) >= count; }, 10000);
  }
  // The lines printed since `from`, but for the reads of the user record that go on meanwhile.
  std::vector<std::string> linesSince(std::size_t from) const {
    std::vector<std::string> lines;
    for (std::size_t index = from; index < console.size(); ++index) {
      if (!console[index].starts_with("getUser ")) lines.push_back(console[index]);
    }
    return lines;
  }

  // Types `hotKey` and gives the lines printed until `lastLine` (that line included).
  std::vector<std::string> press(const HotKey& hotKey, const std::string& lastLine) {
    // Taking the index before typing makes only lines caused by this press count toward lastLine.
    const std::size_t from = console.size();
    type(hotKey);
    EXPECT_TRUE(waitForLines(lastLine, 1, from)) << hotKey.toString() << " never printed " << lastLine;
    // The 50 ms let lines printed just after lastLine arrive, so a test comparing the whole result
    // also sees that nothing else followed.
    QTest::qWait(50);
    return linesSince(from);
  }

  // Runs the loop, moving the clock in small steps so that the record application has real
  // time to paste each text before the next one replaces it, until `done` holds.
  bool drive(const std::function<bool()>& done, int steps = 600) {
    // Each step first waits up to 15 ms of real time and only then moves the clock by 50 ms; the
    // default 600 steps move it by at most 30 s, and 60 steps by 3 s.
    for (int step = 0; step < steps; ++step) {
      if (QTest::qWaitFor(done, 15)) return true;
      clock->advance(50ms);
    }
    // A condition that turned true during the last clock step is still reported.
    return done();
  }

  // Presses `hotKey` as a physician does and keeps it down for `duration` while the clock keeps
  // pace, then lets go of the key and of its modifiers.
  void hold(const HotKey& hotKey, std::chrono::milliseconds duration) {
    using keyboard_input::KeyAction;
    // Control goes down before the key and comes up after it, as a physician's fingers do, so the
    // observer never sees the key without its modifier.
    if (hotKey.modifiers.control) testKeyboard().sendKeyEvent(PhysicalKey::controlLeft, KeyAction::press);
    testKeyboard().sendKeyEvent(hotKey.key, KeyAction::press);
    QElapsedTimer held;
    held.start();
    // Each turn waits at least 10 ms of real time and moves the clock by 10 ms, so a hold of 1000
    // ms runs at most 100 turns and moves the clock by at most 1000 ms.
    while (held.elapsed() < duration.count()) {
      QTest::qWait(10);
      clock->advance(10ms);
    }
    testKeyboard().sendKeyEvent(hotKey.key, KeyAction::release);
    if (hotKey.modifiers.control) testKeyboard().sendKeyEvent(PhysicalKey::controlLeft, KeyAction::release);
  }

  // Each call adds another patient with the same fields and gives the id of its new document; the
  // tests expect the two ros entries joined by a newline after the history text.
  std::string addPatientWithNote() {
    return async::blockingWait(repository->addNewPatient({{"firstName", "Rosa"},
                                                          {"lastName", "Park"},
                                                          {"mrn", "M42"},
                                                          {"history", "Cough for 3 days."},
                                                          {"ros", ValueList{Value("No fever."), Value("No pain.")}},
                                                          {"physicalExam", ValueList{Value("Lungs clear.")}},
                                                          {"assessmentAndPlan", "Home."}}))
        .id();
  }

  // True only when the field exists and holds true; a field that is absent or holds any other
  // value counts as not completed.
  bool completed(const std::string& patientId) const {
    const auto fields = read("patients/" + patientId);
    const auto found = fields.find("completed");
    return found != fields.end() && found->second == Value(true);
  }

  // Holds prefs.ini and is removed with the fixture, so no preferences pass from one test to the
  // next.
  QTemporaryDir folder;
  std::shared_ptr<async::ManualScheduler> clock = std::make_shared<async::ManualScheduler>();
  // Declared after clock because members are built in order; it makes clock the scheduler while
  // the fixture lives.
  async::ScopedScheduler scopedClock{clock};
  std::shared_ptr<routing::Router> router;
  std::shared_ptr<RecordingAiRepository> ai = std::make_shared<RecordingAiRepository>();
  // Null unless a subclass sets it before SetUp.
  std::shared_ptr<keyboard_input::KeyboardInput> keyboard;
  MessageLog messages;
  async::Subscription userRecord;
  console::SinkRegistration consoleSink;
  std::vector<std::string> console;
  // Acts at the moment a line is printed, inside the operation that prints it.
  std::function<void(std::string_view)> onLine;
  std::vector<std::string> unhandled;
  bool mainMode = true;
  std::unique_ptr<HotKeyObserver> observer;
  // The hot keys as the root view places them.
  std::unique_ptr<QWidget> rootLayer;
};

// The one place the shared backend stops, after every suite in the binary has run.
class BackendOfTheSuites final : public ::testing::Environment {
 public:
  void TearDown() override { HotKeysTest::stopBackend(); }
};
// Registered during static initialisation, before any test runs; gtest takes ownership of the
// environment.
const auto* const backendOfTheSuites = ::testing::AddGlobalTestEnvironment(new BackendOfTheSuites);

TEST_F(HotKeysTest, TheFunctionKeysAreTakenThreeSecondsAfterTheStartInTheirOrder) {
  // Built directly rather than through startObserver so the test can stop the clock 1 ms short of
  // the 3 s.
  observer = std::make_unique<HotKeyObserver>(root, std::make_unique<QWidget>(), [this] { return mainMode; });
  clock->advance(2999ms);
  EXPECT_EQ(linesStartingWith("Registering hotkey"), 0u);
  {
    // Nobody holds the keys yet: another application could take them.
    desktop_bridge::BridgeOnEngine other;
    // Another bridge can take F12 before the observer does; leaving the block destroys it, and the
    // six successes that follow require the key to be free again.
    EXPECT_NO_THROW(async::blockingWait(other.bridge().registerHotKey(kStart)));
  }
  clock->advance(1ms);
  ASSERT_TRUE(waitForLines("Hotkey registered successfully for ", 6));
  EXPECT_EQ(linesStartingWith("Registering hotkey"), 6u);
  std::vector<std::string> registered;
  for (const auto& line : console) {
    if (line.starts_with("Hotkey registered successfully for ")) registered.push_back(line);
  }
  // The keys are registered one after another, so the success lines keep this order: F10 pair
  // first, then F12, then F11.
  EXPECT_EQ(registered, (std::vector<std::string>{
                            "Hotkey registered successfully for Ctrl+F10", "Hotkey registered successfully for F10",
                            "Hotkey registered successfully for F12", "Hotkey registered successfully for Ctrl+F12",
                            "Hotkey registered successfully for F11", "Hotkey registered successfully for Ctrl+F11"}));
}

TEST_F(HotKeysTest, EachKeyCallsItsOperation) {
  startObserver();
  struct Case {
    HotKey hotKey;
    std::string location;
    std::vector<std::string> lines;
    std::vector<std::string> calls;
    std::vector<std::string> messages;
  };
  // Each case gives the route to open, the console lines the press prints in full, the repository
  // calls and the messages; only "/p7" selects a patient, so Ctrl+F12 starts AI there and refuses
  // on "/startAi", while both note keys refuse on "/0".
  const std::vector<Case> cases = {
      {kStart, "/0", {"Positive button pressed!"}, {"handlePositiveButtonPress"}, {}},
      {kStop, "/0", {"Negative button pressed!"}, {"handleNegativeButtonPress"}, {}},
      {kStopProcessing, "/0", {"Stop AI pressed!"}, {"stopProcessing"}, {"Processing cancelled."}},
      {kStartOnScreen, "/p7", {"Start AI on current patient pressed!"}, {"startSelectedPatient p7"}, {}},
      {kStartOnScreen,
       "/startAi",
       {"Start AI on current patient pressed!", "No patient selected, cannot start AI"},
       {},
       {"No patient selected."}},
      {kInsert,
       "/0",
       {"Note insertion hotkey pressed!", "No patient selected, cannot copy note"},
       {},
       {"No patient selected."}},
      {kPasteWhole,
       "/0",
       {"Paste whole note pressed!", "No patient selected, cannot copy note"},
       {},
       {"No patient selected."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hotKey.toString() + " on " + c.location);
    router->go(c.location);
    // The router changes its location asynchronously, so the press waits until the route is in
    // place.
    ASSERT_TRUE(QTest::qWaitFor([&] { return router->location() == c.location; }, 5000));
    ai->calls.clear();
    messages.texts.clear();
    // The result must equal the expected lines exactly, so any extra line printed by the press
    // fails the case.
    EXPECT_EQ(press(c.hotKey, c.lines.back()), c.lines);
    EXPECT_EQ(ai->calls, c.calls);
    EXPECT_EQ(messages.texts, c.messages);
  }
}

TEST_F(HotKeysTest, OutsideMainModeOnlyTheStopKeysActAndOnlyWhileASessionRuns) {
  startObserver();
  // With mainMode false the scribe's screens count as hidden; "/p7" selects a patient, so a
  // refusal below cannot come from a missing patient.
  mainMode = false;
  router->go("/p7");
  ASSERT_TRUE(QTest::qWaitFor([&] { return router->location() == "/p7"; }, 5000));
  struct Case {
    HotKey hotKey;
    bool recording;
    std::string firstLine;
    std::vector<std::string> calls;
  };
  // Start, the note keys and Ctrl+F12 never act here; Stop and Ctrl+F11 act only while recording
  // is set, and start stays ignored even then.
  const std::vector<Case> cases = {
      {kStart, false, "Positive button pressed!", {}},
      {kStartOnScreen, false, "Start AI on current patient pressed!", {}},
      {kInsert, false, "Note insertion hotkey pressed!", {}},
      {kPasteWhole, false, "Paste whole note pressed!", {}},
      {kStop, false, "Negative button pressed!", {}},
      {kStopProcessing, false, "Stop AI pressed!", {}},
      {kStart, true, "Positive button pressed!", {}},
      {kStop, true, "Negative button pressed!", {"handleNegativeButtonPress"}},
      {kStopProcessing, true, "Stop AI pressed!", {"stopProcessing"}},
  };
  const std::string ignored = "Hot key ignored: the scribe's screens are not shown";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hotKey.toString() + (c.recording ? " while recording" : ""));
    // The recording flag is set before each press so the observer reads the case's value.
    root->notifier(aiIsRecordingProvider)->set(c.recording);
    ai->calls.clear();
    const std::vector<std::string> lines = press(c.hotKey, c.firstLine);
    EXPECT_EQ(lines.front(), c.firstLine);
    EXPECT_EQ(ai->calls, c.calls);
    // Only a press that calls nothing must print exactly its first line and the ignore line.
    if (c.calls.empty()) {
      EXPECT_EQ(lines, (std::vector<std::string>{c.firstLine, ignored}));
    }
  }
}

TEST_F(HotKeysTest, SwitchingToTheNumpadReleasesTheFunctionKeysAtOnceAndTakesTheNumpadThreeSecondsLater) {
  startObserver();
  const std::size_t before = console.size();
  // Switching to the numpad disposes all six function keys without any clock step, while the
  // numpad keys wait for the clock.
  root->notifier(numpadEnabledProvider)->set(true);
  ASSERT_TRUE(waitForLines("Disposing hotkey for ", 6, before));
  EXPECT_EQ(linesStartingWith("Disposing hotkey for F12", before), 1u);
  {
    // The function keys are free again before the numpad's are taken.
    desktop_bridge::BridgeOnEngine other;
    EXPECT_NO_THROW(async::blockingWait(other.bridge().registerHotKey(kStart)));
  }
  // No registration has started yet, because the clock has not moved since the switch.
  EXPECT_EQ(linesStartingWith("Registering hotkey", before), 0u);
  clock->advance(3s);
  ASSERT_TRUE(waitForLines("Hotkey registered successfully for ", 6, before));
  EXPECT_EQ(linesStartingWith("Hotkey registered successfully for Ctrl+Numpad Divide", before), 1u);

  ai->calls.clear();
  // Numpad Multiply now acts as Start and Numpad Subtract as Stop.
  press({PhysicalKey::numpadMultiply, {}}, "Positive button pressed!");
  press({PhysicalKey::numpadSubtract, {}}, "Negative button pressed!");
  const std::size_t afterNumpad = console.size();
  // F12 is typed without waiting on any line, since no line should come; the 300 ms give it time
  // to print one if it still acted.
  type(kStart);
  QTest::qWait(300);
  EXPECT_EQ(linesStartingWith("Positive button pressed!", afterNumpad), 0u) << "F12 still acts";
  EXPECT_EQ(ai->calls, (std::vector<std::string>{"handlePositiveButtonPress", "handleNegativeButtonPress"}));
}

TEST_F(HotKeysTest, AKeyHeldByAnotherApplicationIsReportedAndTheOthersStillAct) {
  // The holder keeps Ctrl+F10 for the whole test, so only five of the six registrations can
  // succeed.
  desktop_bridge::BridgeOnEngine holder;
  async::blockingWait(holder.bridge().registerHotKey(kPasteWhole));
  startObserver(5);
  ASSERT_TRUE(waitForLines("Error registering hotkey: ", 1));
  EXPECT_EQ(linesStartingWith("Error registering hotkey: Cannot register the hot key Ctrl+F10: another application "
                              "already uses it."),
            1u);
  EXPECT_EQ(linesStartingWith("Hotkey registered successfully for Ctrl+F10"), 0u);
  // The physician is told once, naming the key that is taken.
  EXPECT_EQ(messages.texts, std::vector<std::string>{"The hot key Ctrl+F10 is in use by another application."});
  // The five keys that were taken act as usual.
  press(kStart, "Positive button pressed!");
  EXPECT_EQ(ai->calls, std::vector<std::string>{"handlePositiveButtonPress"});
}

TEST_F(HotKeysTest, ARegistrationThatCompletesAfterTheObserverWentIsReleased) {
  observer = std::make_unique<HotKeyObserver>(root, std::make_unique<QWidget>(), [this] { return mainMode; });
  // The observer goes while the first key is being taken, before the bridge has answered.
  onLine = [this](std::string_view line) {
    // The reset is posted to the loop rather than done here, because this callback runs inside the
    // observer's own registering call; it fires on the first registering line, while the bridge
    // has not answered yet.
    if (line == "Registering hotkey") async::postToLoop([this] { observer.reset(); });
  };
  clock->advance(3s);
  onLine = {};
  // The posted reset has run by the time the clock step returns.
  ASSERT_FALSE(observer);
  EXPECT_EQ(linesStartingWith("Registering hotkey"), 1u);
  // All six keys are disposed even though only the first had started registering.
  EXPECT_EQ(linesStartingWith("Disposing hotkey for "), 6u);
  desktop_bridge::BridgeOnEngine other;
  // Polls for up to 5 s: HotKeyTakenError means the late registration still holds Ctrl+F10, and
  // any other error propagates out of the check.
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        try {
          async::blockingWait(other.bridge().registerHotKey(kPasteWhole));
          return true;
        } catch (const desktop_bridge::HotKeyTakenError&) {
          return false;
        }
      },
      5000))
      << "Ctrl+F10 stayed taken";
  EXPECT_EQ(linesStartingWith("Hotkey registered successfully for "), 0u);
}

TEST_F(HotKeysTest, TheRootsKeysStartAndInsertOnlyOnceThePhysicianIsApprovedAndOnboarded) {
  // Signed in, but waiting for approval: the keys are held, yet do nothing.
  write("users/" + uid, {{"email", "ann@example.com"}, {"firstName", "Ann"}, {"lastName", "Doc"},
                         {"isApproved", false}, {"isDeveloper", false}, {"debugMode", false},
                         {"onBoardingCompleted", true}});
  root->invalidate(userInfoProvider);
  async::blockingWait(root->future(userInfoProvider));
  // The root layer places the observer itself, so this test does not use startObserver.
  rootLayer = hotKeyLayer(root, std::make_unique<QWidget>());
  clock->advance(3s);
  ASSERT_TRUE(waitForLines("Hotkey registered successfully for ", 6));
  const std::string ignored = "Hot key ignored: the scribe's screens are not shown";
  EXPECT_EQ(press(kStart, ignored), (std::vector<std::string>{"Positive button pressed!", ignored}));
  EXPECT_EQ(press(kInsert, ignored), (std::vector<std::string>{"Note insertion hotkey pressed!", ignored}));
  EXPECT_EQ(ai->calls, std::vector<std::string>{});

  // Approval is the only field that changes, and after the provider reloads, the same held keys
  // act without being registered again.
  write("users/" + uid, {{"email", "ann@example.com"}, {"firstName", "Ann"}, {"lastName", "Doc"},
                         {"isApproved", true}, {"isDeveloper", false}, {"debugMode", false},
                         {"onBoardingCompleted", true}});
  root->invalidate(userInfoProvider);
  async::blockingWait(root->future(userInfoProvider));
  EXPECT_EQ(press(kStart, "Positive button pressed!"), std::vector<std::string>{"Positive button pressed!"});
  EXPECT_EQ(ai->calls, std::vector<std::string>{"handlePositiveButtonPress"});
}

// The note keys with a patient on screen and the record application in front.
class NoteKeysTest : public HotKeysTest {
 protected:
  // The observer is started before the patient's route is opened, so the keys are held when the
  // note tests begin.
  void SetUp() override {
    HotKeysTest::SetUp();
    patientId = addPatientWithNote();
    startObserver();
    router->go("/" + patientId);
    ASSERT_TRUE(QTest::qWaitFor([&] { return router->location() == "/" + patientId; }, 5000));
  }

  // The list route is where a finished insertion leads, so the tests use it as the sign that the
  // insertion completed.
  bool leftForTheList() const { return router->location() == "/0"; }

  std::string patientId;
};

TEST_F(NoteKeysTest, InsertsTheSectionsInTheUsersOrderThenCompletesThePatient) {
  // Starts the record application that receives the pasted text and reports its fields.
  test_support::PasteTarget target(PASTE_TARGET);
  // The first press starts the insertion; the press returns as soon as the patient name line is
  // printed, while the insertion is still running.
  press(kInsert, "copying patient name: patient " + patientId);
  // A second press while the first insertion runs would type over it; the physician is told
  // once, not at every press.
  press(kInsert, "A note insertion is already running; the press is ignored");
  press(kPasteWhole, "A note insertion is already running; the press is ignored");
  // Two refused presses, one message.
  EXPECT_EQ(messages.texts, std::vector<std::string>{"A note is being inserted. Wait until it is done."});
  ASSERT_TRUE(drive([&] { return leftForTheList(); }));
  const FieldReport fields = target.report();
  // The prelim text goes into the first field, one Return is pressed, focus moves to the second
  // field, and the history and ros text arrive there.
  EXPECT_EQ(fields.first.toStdString(), "Seen at the bedside.");
  EXPECT_EQ(fields.returnPressed, 1);
  EXPECT_EQ(fields.focus, "second");
  EXPECT_EQ(fields.second.toStdString(), "Cough for 3 days.No fever.\nNo pain.");
  EXPECT_TRUE(QTest::qWaitFor([&] { return completed(patientId); }, 10000));
}

TEST_F(NoteKeysTest, AHeldNoteKeyStillInsertsEveryCharacterOfTheNote) {
  // The expected whole text is built from the fixture's patient, whose fields every patient added
  // below repeats.
  const Patient patient = async::blockingWait(repository->getPatientData(patientId));
  struct Case {
    HotKey hotKey;
    std::chrono::milliseconds heldFor;
  };
  // Each key is held briefly and for a full second, to show that key repeat while the key is down
  // does not drop or disturb the typed text.
  const std::vector<Case> cases = {{kInsert, 150ms}, {kInsert, 1000ms}, {kPasteWhole, 150ms}, {kPasteWhole, 1000ms}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hotKey.toString() + " held for " + std::to_string(c.heldFor.count()) + " ms");
    const std::string id = addPatientWithNote();
    router->go("/" + id);
    ASSERT_TRUE(QTest::qWaitFor([&] { return router->location() == "/" + id; }, 5000));
    test_support::PasteTarget target(PASTE_TARGET);
    // The whole note goes into the multi-line field, so Tab moves focus there before the key is
    // held.
    const bool whole = c.hotKey == kPasteWhole;
    if (whole) {
      testKeyboard().sendKeyStroke(PhysicalKey::tab);
      ASSERT_EQ(target.waitFor([](const FieldReport& f) { return f.focus == "second"; }).focus, "second");
    }
    hold(c.hotKey, c.heldFor);
    ASSERT_TRUE(drive([&] { return leftForTheList(); }));
    // The target takes the last paste from the clipboard on its own time, after the keys.
    const std::string expected = whole ? wholeNoteText(patient) : "Cough for 3 days.No fever.\nNo pain.";
    // The record application takes the last paste from the clipboard on its own time, so the field
    // is awaited rather than read once.
    const FieldReport fields =
        target.waitFor([&](const FieldReport& f) { return f.second.toStdString() == expected; });
    if (whole) {
      EXPECT_EQ(fields.first.toStdString(), "");
      EXPECT_EQ(fields.second.toStdString(), wholeNoteText(patient));
    } else {
      EXPECT_EQ(fields.first.toStdString(), "Seen at the bedside.");
      EXPECT_EQ(fields.returnPressed, 1);
      EXPECT_EQ(fields.second.toStdString(), "Cough for 3 days.No fever.\nNo pain.");
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return completed(id); }, 10000));
  }
  // No case ended with a message, so no insertion was refused or stopped.
  EXPECT_EQ(messages.texts, std::vector<std::string>{});
}

TEST_F(NoteKeysTest, AHotKeyHeldDuringTheInsertionStopsItAndLeavesThePatientOpen) {
  test_support::PasteTarget target(PASTE_TARGET);
  type(kInsert);
  // Waits until the prelim text is in, so the stop key goes down in the middle of the insertion.
  ASSERT_TRUE(drive([&] { return target.report().first == "Seen at the bedside."; }));
  // The physician holds Stop while the note goes in: the keys typed meanwhile would reach
  // nobody, so none is typed, and past the limit the insertion ends.
  testKeyboard().sendKeyEvent(PhysicalKey::f11, keyboard_input::KeyAction::press);
  const std::string stopped = "F11 was held down. Let go of it, then insert the note again.";
  // F11 stays down through the drive, and is released only after the stop line appears or the
  // drive gives up.
  const bool ended = drive([&] { return linesStartingWith("Note insertion stopped: " + stopped) == 1; });
  testKeyboard().sendKeyEvent(PhysicalKey::f11, keyboard_input::KeyAction::release);
  ASSERT_TRUE(ended);
  EXPECT_EQ(messages.texts, std::vector<std::string>{"The note was not inserted. " + stopped});
  // Three seconds of clock confirm that nothing more is typed after the stop.
  drive([] { return false; }, 60);
  const FieldReport fields = target.report();
  EXPECT_EQ(fields.returnPressed, 0);
  EXPECT_EQ(fields.second.toStdString(), "");
  EXPECT_FALSE(leftForTheList());
  EXPECT_FALSE(completed(patientId));
}

TEST_F(NoteKeysTest, ANoteWhoseTaskHasNotCompletedIsNotInserted) {
  test_support::PasteTarget target(PASTE_TARGET);
  const std::string running = "The note is not ready: its AI task is still running. Insert it once the task is done.";
  const std::string failed =
      "The note is not ready: its AI task failed. Retry or cancel the task in the task list, then insert the note.";
  struct Case {
    TaskStatus status;
    HotKey hotKey;
    std::string message;
  };
  const std::vector<Case> cases = {
      {TaskStatus::pending, kInsert, running},      {TaskStatus::processing, kInsert, running},
      {TaskStatus::processing, kPasteWhole, running}, {TaskStatus::error, kInsert, failed},
      {TaskStatus::error, kPasteWhole, failed},
  };
  // The notifier is kept across cases so each one adds and removes task t1 on the same list.
  const auto tasks = root->notifier(aiTasksProvider);
  // Another patient's task stands in nobody's way.
  tasks->addTask(AITask({.id = "t-other", .patientId = "someone-else", .status = TaskStatus::processing}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hotKey.toString() + " with a task " + std::string(taskStatusName(c.status)));
    // Task t1 is added before the press and removed after it, so each case sees only its own
    // status next to the other patient's task.
    tasks->addTask(AITask({.id = "t1", .patientId = patientId, .status = c.status}));
    messages.texts.clear();
    // Only the prefix is awaited; the rest of the line names the status.
    press(c.hotKey, "Note insertion refused: a task of patient ID " + patientId + " is ");
    EXPECT_EQ(messages.texts, std::vector<std::string>{c.message});
    tasks->removeTask("t1");
  }
  // Three seconds of clock confirm that no refused press typed anything or completed the patient.
  drive([] { return false; }, 60);
  EXPECT_TRUE(target.report().first.isEmpty());
  EXPECT_FALSE(leftForTheList());
  EXPECT_FALSE(completed(patientId));

  // Once the task has completed, the note goes in.
  tasks->addTask(AITask({.id = "t1", .patientId = patientId, .status = TaskStatus::completed}));
  type(kInsert);
  ASSERT_TRUE(drive([&] { return leftForTheList(); }));
  EXPECT_EQ(target.report().first.toStdString(), "Seen at the bedside.");
}

TEST_F(NoteKeysTest, APatientDeletedElsewhereIsToldAndNeverCreatedAgain) {
  test_support::PasteTarget target(PASTE_TARGET);
  // Waits until the record application has focus in its first field, so an empty field later means
  // nothing was typed.
  target.waitFor([](const FieldReport& f) { return f.focus == "first"; });
  // Deleted on another device while its view was open here.
  async::blockingWait(db().document("patients/" + patientId).remove());
  type(kInsert);
  // The drive ends on either outcome, so a wrong outcome shows in the checks below instead of a
  // timeout.
  ASSERT_TRUE(drive([&] { return !messages.texts.empty() || leftForTheList(); }));
  drive([] { return false; }, 40);
  EXPECT_EQ(messages.texts, std::vector<std::string>{"The note was not inserted. This patient no longer exists."});
  // Marking a missing patient complete would create a new document without a name, so the document
  // must stay absent.
  EXPECT_FALSE(exists("patients/" + patientId)) << "no nameless patient made by marking it complete";
  EXPECT_TRUE(target.report().first.isEmpty()) << "nothing typed for a patient that is gone";
}

// The X server's keyboard in another layout for as long as it lives.
class KeyboardLayout {
 public:
  // Switches the X server's layout through setxkbmap and expects it to exit with 0; the destructor
  // sets "us" back without checking, and copying is deleted so the restore runs once.
  explicit KeyboardLayout(const QString& layout) { EXPECT_EQ(QProcess::execute("setxkbmap", {layout}), 0); }
  ~KeyboardLayout() { QProcess::execute("setxkbmap", {"us"}); }
  KeyboardLayout(const KeyboardLayout&) = delete;
  KeyboardLayout& operator=(const KeyboardLayout&) = delete;
};

TEST_F(NoteKeysTest, PastesTheWholeNoteOfThisPatientEvenWithAGermanKeyboard) {
  const KeyboardLayout german("de");
  // The clipboard starts with other text, so the check below also shows that this patient's note
  // replaced it.
  QGuiApplication::clipboard()->setText("the previous patient's note");
  test_support::PasteTarget target(PASTE_TARGET);
  target.waitFor([](const FieldReport& f) { return f.focus == "first"; });
  // The whole note goes into the multi-line field.
  testKeyboard().sendKeyStroke(PhysicalKey::tab);
  ASSERT_EQ(target.waitFor([](const FieldReport& f) { return f.focus == "second"; }).focus, "second");
  press(kPasteWhole, "Paste whole note pressed!");
  ASSERT_TRUE(drive([&] { return leftForTheList(); }));
  // The provider's stream opens as the completion of the patient is written, and may have to
  // open again after a break: the clock keeps moving while it comes.
  std::optional<Patient> patient;
  // The listener is opened only after the insertion; the drive keeps the clock moving while its
  // stream opens, possibly more than once.
  const async::Subscription shown = root->listen(patientProvider(patientId), [&](const auto&, const auto& next) {
    if (next.hasValue()) patient = *next.value();
  });
  ASSERT_TRUE(drive([&] { return patient.has_value(); }));
  const FieldReport fields =
      target.waitFor([&](const FieldReport& f) { return f.second.toStdString() == wholeNoteText(*patient); });
  EXPECT_EQ(fields.second.toStdString(), wholeNoteText(*patient));
  EXPECT_TRUE(QTest::qWaitFor([&] { return completed(patientId); }, 10000));
}

TEST_F(NoteKeysTest, NeverTypesIntoItsOwnWindow) {
  // The application's own window is active instead of the record application.
  QLineEdit ownField;
  ownField.show();
  ownField.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&ownField));
  press(kInsert, "Note insertion refused: ");
  EXPECT_EQ(messages.texts, std::vector<std::string>{"Click into the record application first, then insert the note."});
  drive([] { return false; }, 60);
  // Three seconds of clock confirm that no key reached the own field and the patient stayed open.
  EXPECT_TRUE(ownField.text().isEmpty());
  EXPECT_FALSE(leftForTheList());
  EXPECT_FALSE(completed(patientId));
}

// Keys that cannot be sent.
class BrokenKeysTest : public NoteKeysTest {
 protected:
  void SetUp() override {
    // Set before the base SetUp so moreOverrides installs it; the physician's presses still go
    // through the XTest keyboard, so only the keys the application sends throw.
    keyboard = std::make_shared<BrokenKeyboard>();
    NoteKeysTest::SetUp();
  }
};

TEST_F(BrokenKeysTest, AKeyThatCannotBeSentStopsTheInsertionAndLeavesThePatientOpen) {
  test_support::PasteTarget target(PASTE_TARGET);
  const std::string stopped = "Note insertion stopped: Cannot simulate keys: the X server has no XTEST extension.";
  type(kInsert);
  // The first key the insertion sends throws, ending it with this line.
  ASSERT_TRUE(drive([&] { return linesStartingWith(stopped) == 1; }));
  EXPECT_EQ(messages.texts, std::vector<std::string>{"The note was not inserted. Cannot simulate keys: the X server "
                                                     "has no XTEST extension."});
  drive([] { return false; }, 60);
  EXPECT_TRUE(target.report().first.isEmpty());
  EXPECT_FALSE(leftForTheList());
  EXPECT_FALSE(completed(patientId));
  // The stopped insertion is over: the key starts another one.
  type(kInsert);
  EXPECT_TRUE(drive([&] { return linesStartingWith(stopped) == 2; }));
}

}  // namespace
}  // namespace zovra::app
