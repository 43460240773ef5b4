/*
 * Checks how the app's router turns gate state into navigation. The pure helpers come first:
 * decideRedirect maps a gate state, a remembered AI patient and a path to a redirect and a window
 * re-evaluation, isMainMode decides main mode, and gateStateOf reads the auth and user-record
 * values. SignInRoad then builds a state container whose auth stream, user record, offline flag
 * and window control the test drives by hand, and starts the real router on it. Each router test
 * changes those inputs in a chosen order, calls settle() so that queued work runs, and then checks
 * the router's location, mainModeProvider and the recorded window calls.
 */
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>
#include <gtest/gtest.h>

#include "app/app_router.h"
#include "app/main_mode.h"
#include "app/providers/account_settings_providers.h"
#include "app/providers/ai_session_flags.h"
#include "app/providers/app_router_provider.h"
#include "app/providers/auth_state_provider.h"
#include "app/providers/user_info_provider.h"
#include "app/services/connectivity_provider.h"
#include "app/services/platform_plugins.h"
#include "async/completion.h"
#include "async/detached.h"
#include "async/loop.h"
#include "async/stream.h"
#include "state/container.h"
#include "state/notifier.h"
#include "support/recording_window_control.h"

// The gates as the router applies them: which screen each state leads to from each location,
// when the window behaviour is re-evaluated, and what the state listeners make of the changes
// that a sign-in brings, in whichever order they arrive.
namespace zovra::app {
namespace {

using async::runPendingWork;

// One table case; expected pairs a redirect target (empty to stay) with the path the window
// behaviour is evaluated for (empty when leaving a gate for "/0", which is decided again on
// arrival).
struct RedirectRow {
  const char* name;
  AppGateState state;
  std::optional<std::string> aiPatient;
  std::string path;
  RedirectDecision expected;
};

// The rows' outcomes read the four flags as offline, signed in, approved and onboarded: each
// constant differs from kReady in the one flag whose gate it meets.
constexpr AppGateState kOffline{true, true, true, true};
constexpr AppGateState kSignedOut{false, false, false, false};
constexpr AppGateState kUnapproved{false, true, false, true};
constexpr AppGateState kNotOnboarded{false, true, true, false};
constexpr AppGateState kReady{false, true, true, true};

// The row groups follow the rules in priority order, so a state that fails several gates
// (kOffline, or signed out) shows which gate wins.
TEST(RedirectTest, EachRuleFromEachKindOfLocation) {
  const std::vector<RedirectRow> rows{
      // 1: offline wins over everything, also over a remembered AI patient.
      {"offline on a patient", kOffline, "p7", "/p7", {"/no-internet", "/no-internet"}},
      {"offline on the gate itself", kOffline, std::nullopt, "/no-internet", {std::nullopt, "/no-internet"}},
      // 2: back from the offline gate, without a re-evaluation of its own.
      {"online again on the offline gate", kSignedOut, std::nullopt, "/no-internet", {"/0", std::nullopt}},
      // 3, 4
      {"signed out on /0", kSignedOut, std::nullopt, "/0", {"/login", "/login"}},
      {"signed out on /startAi", kSignedOut, std::nullopt, "/startAi", {"/login", "/login"}},
      {"signed out on the login gate", kSignedOut, std::nullopt, "/login", {std::nullopt, "/login"}},
      {"signed in on the login gate", kUnapproved, std::nullopt, "/login", {"/0", std::nullopt}},
      // 5, 6
      {"not approved on /0", kUnapproved, std::nullopt, "/0", {"/pending-approval", "/pending-approval"}},
      {"not approved on a patient", kUnapproved, "p7", "/p7", {"/pending-approval", "/pending-approval"}},
      {"not approved on the approval gate", kUnapproved, std::nullopt, "/pending-approval",
       {std::nullopt, "/pending-approval"}},
      {"approved on the approval gate", kNotOnboarded, std::nullopt, "/pending-approval", {"/0", std::nullopt}},
      // 7, 8
      {"not onboarded on /0", kNotOnboarded, std::nullopt, "/0", {"/onboarding", "/onboarding"}},
      {"not onboarded on the onboarding gate", kNotOnboarded, std::nullopt, "/onboarding",
       {std::nullopt, "/onboarding"}},
      {"onboarded on the onboarding gate", kReady, std::nullopt, "/onboarding", {"/0", std::nullopt}},
      {"onboarded on the login gate", kReady, std::nullopt, "/login", {"/0", std::nullopt}},
      // 9: a remembered AI patient takes every navigation that passes the gates.
      {"AI patient from /0", kReady, "p7", "/0", {"/p7", "/p7"}},
      {"AI patient from /startAi", kReady, "p7", "/startAi", {"/p7", "/p7"}},
      {"AI patient from another patient", kReady, "p7", "/p3", {"/p7", "/p7"}},
      {"AI patient on its own page", kReady, "p7", "/p7", {std::nullopt, "/p7"}},
      // 10
      {"free on /0", kReady, std::nullopt, "/0", {std::nullopt, "/0"}},
      {"free on /startAi", kReady, std::nullopt, "/startAi", {std::nullopt, "/startAi"}},
      {"free on a patient", kReady, std::nullopt, "/p3", {std::nullopt, "/p3"}},
  };
  // SCOPED_TRACE tags any failure with the row's name, so one table failure still points at its
  // case.
  for (const RedirectRow& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(decideRedirect(row.state, row.aiPatient, row.path), row.expected);
  }
}

// Main mode needs kReady and a target that is not one of the four gate screens; an absent target
// counts as a non-gate target.
TEST(RedirectTest, MainModeNeedsEveryConditionAndNoGateTarget) {
  EXPECT_TRUE(isMainMode(kReady, std::nullopt));
  EXPECT_TRUE(isMainMode(kReady, "/p3"));
  for (const char* gate : {"/login", "/pending-approval", "/onboarding", "/no-internet"}) {
    SCOPED_TRACE(gate);
    EXPECT_FALSE(isMainMode(kReady, std::string(gate)));
  }
  for (const AppGateState& state : {kOffline, kSignedOut, kUnapproved, kNotOnboarded}) {
    EXPECT_FALSE(isMainMode(state, std::nullopt));
  }
}

// User record with uid "u1" and the two flags the gates read; the other fields keep
// UserModel::empty()'s values.
UserModel userRecord(bool approved, bool onboarded) {
  return UserModel::empty().copyWith([&](auto& fields) {
    fields.uid = "u1";
    fields.isApproved = approved;
    fields.onBoardingCompleted = onboarded;
  });
}

// Only auth decides signedIn, and a record only counts as approved once it is loaded and says so;
// a reloaded record keeps its earlier value.
TEST(RedirectTest, GateStateReadsTheAsynchronousValuesAsTheRulesSay) {
  using Auth = state::AsyncValue<std::optional<backend::User>>;
  using Info = state::AsyncValue<UserModel>;
  const Auth signedIn = Auth::data(backend::User{"u1", {}, {}, {}});
  const Info approved = Info::data(userRecord(true, true));
  // signedIn and approved are the expected gate fields for each pair of auth and record values.
  struct Row {
    const char* name;
    Auth auth;
    Info info;
    bool signedIn;
    bool approved;
  };
  const std::vector<Row> rows{
      {"auth still loading", Auth::loading(), approved, false, true},
      {"auth failed", Auth::error(std::make_exception_ptr(std::runtime_error("x"))), approved, false, true},
      {"signed out", Auth::data(std::nullopt), Info::data(UserModel::empty()), false, false},
      {"record not read yet", signedIn, Info::loading(), true, false},
      {"record unreadable", signedIn, Info::error(std::make_exception_ptr(std::runtime_error("x"))), true, false},
      {"record says not approved", signedIn, Info::data(userRecord(false, true)), true, false},
      {"record says approved", signedIn, approved, true, true},
      // The pending-approval screen's periodic re-read: the record stands while it is read again.
      {"approved record being read again", signedIn, approved.asLoading(true), true, true},
  };
  // The first and last arguments of gateStateOf are held fixed, so only the two asynchronous
  // values vary between rows.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const AppGateState gate = gateStateOf(false, row.auth, row.info, true);
    EXPECT_EQ(gate.signedIn, row.signedIn);
    EXPECT_EQ(gate.approved, row.approved);
  }
}

// The application's state as the router's listeners see it: each input can be changed on its
// own, so that a test decides the order in which the listeners fire.
class OfflineFlag final : public state::Notifier<bool> {
 public:
  // Starts online; tests switch it through set(), and isOfflineProvider watches it, so the router
  // sees the change.
  bool build() override { return false; }
  void set(bool value) { setState(value); }
};
// keepAlive holds the flag's value when nothing is listening, so a set() between listens is not
// lost.
const state::NotifierProvider<OfflineFlag> offlineFlag("offlineFlag", state::Lifetime::keepAlive);

// Fixture for the router tests; every input the router listens to can be changed on its own.
struct SignInRoad {
  SignInRoad() {
    // The overrides replace connectivity, auth, the user record and the window with test-driven
    // sources, and appRouter stays the real provider under test.
    container = state::Container::create(
        {isOfflineProvider.overrideWith([](state::Ref ref) { return ref.watch(offlineFlag); }),
         authStateProvider.overrideWith([this](state::Ref) { return auth.stream(); }),
         // Read again, as the real record is, whenever the signed-in user changes.
         userInfoProvider.overrideWith([this](state::Ref ref) {
           // Watching auth makes any auth event rebuild the record, which starts a new readRecord.
           ref.watch(authStateProvider);
           // Returns a task, so the record arrives asynchronously, as the real read's does.
           return readRecord(this);
         }),
         windowControlProvider.overrideWithValue(window), appRouterProvider.overrideWith(appRouter)});
    // Watched, as the root view watches it: the router lives as long as that.
    watching = container->listen(appRouterProvider, [](const auto&, const auto&) {});
    // Read only after listen() has started, so the router built here is the one that stays alive.
    router = container->read(appRouterProvider);
    // start() runs before settle(), so the first gate decision is complete when the constructor
    // returns.
    router->start();
    settle();
  }
  // Released from the outside in: our router handle, then the listen subscription that keeps it
  // alive, then the container; runPendingWork then drains work queued by that teardown.
  ~SignInRoad() {
    router.reset();
    watching.cancel();
    container.reset();
    runPendingWork();
  }

  // The completion is copied when the read starts, so replacing readsAnswered later holds only
  // reads that start afterwards; record is read on resumption, so a held read returns the latest
  // stored record.
  static QCoro::Task<UserModel> readRecord(SignInRoad* road) {
    const std::shared_ptr<async::Completion> answer = road->readsAnswered;
    auto answered = answer->wait();
    co_await answered;
    // Even an already completed answer then arrives a turn later, never inside the call that
    // started the read.
    co_await async::nextTurn();
    co_return road->record;
  }

  // Pushes a signed-in user onto the auth stream; delivery happens on a later turn.
  void signIn() { auth.add(backend::User{"u1", "ann@example.com", {}, {}}); }
  // Stores the record, then invalidates the provider so it is read again, as the real record is
  // after a write.
  void storeRecord(UserModel next) {
    record = std::move(next);
    container->invalidate(userInfoProvider);
  }
  // Twenty rounds leave room for chains of turns (stream delivery, record read, redirect, window
  // update) to finish.
  void settle() {
    for (int turn = 0; turn < 20; ++turn) runPendingWork();
  }
  // The always-on-top calls, in the order sent.
  std::vector<std::string> onTopCalls() const {
    std::vector<std::string> onTop;
    for (const std::string& call : window->calls) {
      // rfind(prefix, 0) == 0 is a prefix test, so every "setAlwaysOnTop ..." variant is kept
      // along with the two listener calls.
      if (call.rfind("setAlwaysOnTop", 0) == 0 || call == "addListener" || call == "removeListener") {
        onTop.push_back(call);
      }
    }
    return onTop;
  }

  // Emits nothing until a test adds a value, so the router first sees auth as still loading.
  async::StreamController<std::optional<backend::User>> auth;
  // The value readRecord answers with; tests replace it through storeRecord().
  UserModel record = UserModel::empty();
  // Reads of the record wait for this; replace it by a pending one to hold them.
  std::shared_ptr<async::Completion> readsAnswered = async::Completion::completedOne();
  // Records every window call as text; the tests compare those strings.
  std::shared_ptr<test_support::RecordingWindowControl> window =
      std::make_shared<test_support::RecordingWindowControl>();
  std::shared_ptr<state::Container> container;
  async::Subscription watching;
  std::shared_ptr<routing::Router> router;
};

// No auth event was added, so auth is still loading, which counts as signed out and leads to the
// login gate.
TEST(AppRouterTest, StartsAtTheSignInScreenWithTheWindowOutOfMainMode) {
  SignInRoad road;
  EXPECT_EQ(road.router->location(), "/login");
  EXPECT_FALSE(road.container->read(mainModeProvider));
  EXPECT_EQ(road.onTopCalls().back(), "setAlwaysOnTop off");
}

TEST(AppRouterTest, SignInReachesTheMainFrameInEitherOrderOfTheListeners) {
  // Both orders of the auth and record changes must end in the same state, whichever listener
  // fires first.
  for (const bool recordFirst : {false, true}) {
    SCOPED_TRACE(recordFirst ? "record before auth" : "auth before record");
    SignInRoad road;
    // The explicit signed-out event settles the router at "/login" before the listener below
    // starts recording.
    road.auth.add(std::nullopt);
    road.settle();
    ASSERT_EQ(road.router->location(), "/login");
    std::vector<std::string> shown;
    // Collects every shown path after the start, to prove that onboarding never appeared in
    // between.
    const async::Subscription following = road.container->listen(
        shownPathProvider, [&shown](const std::string&, const std::string& next) { shown.push_back(next); });
    // Record first: the sign-in then triggers a re-read that already finds the approved, onboarded
    // record.
    if (recordFirst) {
      road.storeRecord(userRecord(true, true));
      road.settle();
      road.signIn();
    } else {
      // Auth first: the record read after sign-in is still empty, so the user stays out of main
      // mode until the record is stored.
      road.signIn();
      road.settle();
      road.storeRecord(userRecord(true, true));
    }
    road.settle();
    EXPECT_EQ(road.router->location(), "/0");
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "/onboarding"), 0) << "an onboarded user saw onboarding";
    EXPECT_TRUE(road.container->read(mainModeProvider));
    const auto calls = road.onTopCalls();
    // One entry into main mode sends two addListener calls (see the last test), so 2 with no
    // removal means main mode was entered once and never left.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "addListener"), 2);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "removeListener"), 0);
    EXPECT_EQ(calls.back(), "setAlwaysOnTop on");
  }
}

TEST(AppRouterTest, GatesFollowTheStateAndLeavingMainModeDetachesOnce) {
  SignInRoad road;
  road.signIn();
  // The record fails both approval and onboarding; approval is checked first, so the approval gate
  // is shown.
  road.storeRecord(userRecord(false, false));
  road.settle();
  // From here each stored record moves the user one gate on, through pending approval and
  // onboarding to "/0".
  EXPECT_EQ(road.router->location(), "/pending-approval");

  // The periodic re-read that finds the account approved moves on to onboarding.
  road.storeRecord(userRecord(true, false));
  road.settle();
  EXPECT_EQ(road.router->location(), "/onboarding");
  road.storeRecord(userRecord(true, true));
  road.settle();
  EXPECT_EQ(road.router->location(), "/0");
  // Re-reading an approved user's record keeps them where they are.
  road.storeRecord(userRecord(true, true));
  road.settle();
  EXPECT_EQ(road.router->location(), "/0");

  road.router->go("/p3");
  road.settle();
  EXPECT_EQ(road.router->location(), "/p3");

  road.window->calls.clear();
  // Going offline from a patient page leaves main mode: both listeners are removed, always-on-top
  // turns off and closing is no longer prevented.
  road.container->notifier(offlineFlag)->set(true);
  road.settle();
  EXPECT_EQ(road.router->location(), "/no-internet");
  EXPECT_FALSE(road.container->read(mainModeProvider));
  auto calls = road.onTopCalls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "removeListener"), 2);
  EXPECT_EQ(calls.back(), "setAlwaysOnTop off");
  EXPECT_NE(std::find(road.window->calls.begin(), road.window->calls.end(), "setPreventClose off"),
            road.window->calls.end());

  // Back online, the offline gate leads to "/0", not back to "/p3".
  road.container->notifier(offlineFlag)->set(false);
  road.settle();
  EXPECT_EQ(road.router->location(), "/0");
  EXPECT_TRUE(road.container->read(mainModeProvider));
}

// Completing onboarding must go straight to "/0", even while an older record that still says not
// onboarded is the only one loaded.
TEST(AppRouterTest, GetStartedNeverBouncesBackToOnboardingWhileTheRecordIsReadAgain) {
  SignInRoad road;
  road.signIn();
  // No user id in the record: "Get Started" then holds the flag without a write of its own,
  // and the test plays the write's re-read of the record.
  const auto onboarded = [](bool done) {
    return UserModel::empty().copyWith([done](auto& fields) {
      fields.isApproved = true;
      fields.onBoardingCompleted = done;
    });
  };
  // Approved but not onboarded, so the router settles on the onboarding gate.
  road.storeRecord(onboarded(false));
  road.settle();
  ASSERT_EQ(road.router->location(), "/onboarding");
  std::vector<std::string> shown;
  const async::Subscription following = road.container->listen(
      shownPathProvider, [&shown](const std::string&, const std::string& next) { shown.push_back(next); });
  road.window->calls.clear();

  // set() returns a task; it is started detached, and settle() lets it run to the end.
  async::startDetached(road.container->notifier(onBoardingCompletedProvider)->set(true));
  road.settle();
  ASSERT_EQ(road.router->location(), "/0");
  // The record is read again after the write; until the read answers, the record it replaces
  // (not onboarded) is all there is.
  road.readsAnswered = async::Completion::create();
  // The invalidation starts a read that waits on the pending completion, so the provider is in its
  // reloading state while settle() runs.
  road.storeRecord(onboarded(true));
  road.settle();
  EXPECT_EQ(road.router->location(), "/0");
  // Releasing the read lets it return the onboarded record, which must change nothing that is
  // visible.
  road.readsAnswered->complete();
  road.settle();

  EXPECT_EQ(road.router->location(), "/0");
  // The listener started at "/onboarding", so a lone "/0" means no gate was shown in between.
  EXPECT_EQ(shown, (std::vector<std::string>{"/0"})) << "no page in between";
  EXPECT_TRUE(road.container->read(mainModeProvider));
  const auto calls = road.onTopCalls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "removeListener"), 0) << "main mode was left";
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "setAlwaysOnTop off"), 0) << "main mode was left";
}

TEST(AppRouterTest, ARememberedAiPatientTakesEveryNavigationUntilCleared) {
  SignInRoad road;
  road.signIn();
  road.storeRecord(userRecord(true, true));
  road.settle();

  // Remembering a patient redirects at once, before any navigation by the user.
  road.container->notifier(aISelectedPatientIdProvider)->setPatientId("p7");
  road.settle();
  EXPECT_EQ(road.router->location(), "/p7");
  // Every target that passes the gates is turned back to the remembered patient.
  for (const char* target : {"/0", "/startAi", "/p3"}) {
    road.router->go(target);
    road.settle();
    EXPECT_EQ(road.router->location(), "/p7") << target;
  }
  // Clearing alone does not navigate; the location stays "/p7" until the next go().
  road.container->notifier(aISelectedPatientIdProvider)->clearPatientId();
  road.settle();
  EXPECT_EQ(road.router->location(), "/p7");
  road.router->go("/0");
  road.settle();
  EXPECT_EQ(road.router->location(), "/0");

  // A patient page without an id goes to "/0".
  road.router->go("/");
  // "/" is redirected to "/0", shown by the assertion below.
  road.settle();
  EXPECT_EQ(road.router->location(), "/0");
}

TEST(AppRouterTest, UpdatingTheWindowBehaviourTwiceAttachesAndDetachesOnce) {
  SignInRoad road;
  road.signIn();
  road.storeRecord(userRecord(true, true));
  road.settle();
  // A fresh state, separate from the router's own, so the first call below attaches again even
  // though the router is already in main mode.
  AppRouterState router;
  road.window->calls.clear();
  // Without a path the container's state decides; it is main mode here, so the first call attaches
  // both listeners, prevents closing and sets on-top, and the second only sets on-top again.
  updateWindowBehavior(*road.container, router);
  updateWindowBehavior(*road.container, router);
  // A gate path leaves main mode: the first call detaches and lifts both, and the second only
  // repeats on-top off and the title bar style.
  updateWindowBehavior(*road.container, router, std::string("/login"));
  updateWindowBehavior(*road.container, router, std::string("/login"));
  road.settle();
  // Listener and close-prevention changes happen once per change of mode; on-top and the title bar
  // style are sent on every call.
  EXPECT_EQ(road.window->calls,
            (std::vector<std::string>{"addListener", "addListener", "setPreventClose on", "setAlwaysOnTop on",
                                      "setAlwaysOnTop on", "removeListener", "removeListener", "setPreventClose off",
                                      "setAlwaysOnTop off", "setTitleBarStyle normal, buttons shown",
                                      "setAlwaysOnTop off", "setTitleBarStyle normal, buttons shown"}));
}

}  // namespace
}  // namespace zovra::app
