/*
 * Checks the window observers against a recording window control, a scripted sign-out and one fake
 * display, put into a fresh state container per row through provider overrides. For the close
 * observer, each way the sign-out can end is tried, and the window must be hidden, signed out once
 * and destroyed; a manual clock lets the sign-out limit be passed at will. For the minimise
 * observer, blur, minimise, task-count resizes and restores are queued behind a running geometry
 * change, and the test checks which calls follow and which shape the window ends in. It also
 * checks how a settled user move is stored as the strip's or the large window's place.
 */
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>
#include <gtest/gtest.h>

#include "app/providers/ai_tasks.h"
#include "app/providers/recent_tasks.h"
#include "app/repositories/auth_repository_provider.h"
#include "app/services/platform_plugins.h"
#include "app/window/minimize_observer.h"
#include "app/window/signout_on_close_observer.h"
#include "app/window/strip_window.h"
#include "app/window/window_geometry_queue.h"
#include "app/window/window_positions.h"
#include "async/completion.h"
#include "async/detached.h"
#include "async/loop.h"
#include "async/manual_scheduler.h"
#include "async/scheduler.h"
#include "console/console.h"
#include "state/container.h"
#include "support/recording_window_control.h"

// Closing in main mode: the window goes out of sight, the user is signed out and the window is
// destroyed, whatever the sign-out does, and within a few seconds at most.
namespace zovra::app {
namespace {

using namespace std::chrono_literals;

enum class SignOut { succeeds, fails, hangs };

// Stands in for the auth repository. Every signOut() is counted and waits one turn, then returns,
// throws or waits on never. Each row completes never at its end so a held coroutine can finish.
class ScriptedSignOut final : public AuthRepository {
 public:
  explicit ScriptedSignOut(SignOut outcome) : _outcome(outcome) {}
  QCoro::Task<std::optional<backend::SignInResult>> signInWithGoogle() override { co_return std::nullopt; }
  QCoro::Task<std::optional<backend::SignInResult>> signInWithApple() override { co_return std::nullopt; }
  QCoro::Task<void> signOut() override {
    ++signOuts;
    co_await async::nextTurn();
    if (_outcome == SignOut::fails) throw std::runtime_error("network unreachable");
    if (_outcome == SignOut::hangs) co_await never->wait();
  }
  std::optional<backend::User> currentUser() const override { return std::nullopt; }
  async::Stream<std::optional<backend::User>> authStateChanges() const override { return _states.stream(); }

  int signOuts = 0;
  std::shared_ptr<async::Completion> never = async::Completion::create();

 private:
  SignOut _outcome;
  async::StreamController<std::optional<backend::User>> _states;
};

TEST(SignoutOnCloseTest, HidesSignsOutAndDestroysOnceWhateverTheSignOutDoes) {
  struct Row {
    const char* name;
    SignOut outcome;
    std::string line;
  };
  const std::vector<Row> rows{
      {"sign-out succeeds", SignOut::succeeds, "Firebase user signed out before exit"},
      {"sign-out fails", SignOut::fails, "Error signing out during window close: network unreachable"},
      {"sign-out never answers", SignOut::hangs,
       "Error signing out during window close: the sign-out did not finish within 5 s"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto clock = std::make_shared<async::ManualScheduler>();
    const async::ScopedScheduler scheduled(clock);
    auto window = std::make_shared<test_support::RecordingWindowControl>();
    auto auth = std::make_shared<ScriptedSignOut>(row.outcome);
    auto root = state::Container::create(
        {windowControlProvider.overrideWithValue(window), authRepositoryProvider.overrideWithValue(auth)});
    auto observer = root->read(signoutOnCloseObserverProvider);

    std::string console;
    const auto capture = console::addSink([&console](std::string_view line) { console.append(line).append("\n"); });
    // The close button, pressed twice in quick succession.
    observer->onWindowClose();
    // The second press must not start a second sign-out: signOuts stays at 1 and destroy is
    // recorded once.
    observer->onWindowClose();
    for (int turn = 0; turn < 20; ++turn) async::runPendingWork();
    // Moving the manual clock past the observer's sign-out limit lets the hanging row time out.
    // The turns before and after it let each detached step run.
    clock->advance(SignoutOnCloseObserver::kSignOutLimit);
    for (int turn = 0; turn < 20; ++turn) async::runPendingWork();

    EXPECT_EQ(auth->signOuts, 1);
    // The same three calls come in this order for every row, so the window is destroyed even when
    // the sign-out throws or never answers.
    EXPECT_EQ(window->calls, (std::vector<std::string>{"hide", "setSkipTaskbar on", "destroy"}));
    EXPECT_NE(console.find(row.line), std::string::npos) << console;
    // Releases the hanging sign-out so its coroutine ends before this row's scheduler and
    // container go out of scope.
    auth->never->complete();
    for (int turn = 0; turn < 5; ++turn) async::runPendingWork();
  }
}

// One display of 1280 x 1024 whose bottom 40 pixels a panel takes; the cursor is on it.
class OneDisplay final : public plugins::DisplayInfoPlugin {
 public:
  // Each answer comes after async::nextTurn(), so a caller gets it only on a later turn.
  // displayContaining() returns the display only for points inside its full bounds, and the cursor
  // is always at 5,5.
  QCoro::Task<plugins::Display> primaryDisplay() override {
    co_await async::nextTurn();
    plugins::Display primary = display;
    co_return primary;
  }
  QCoro::Task<std::optional<plugins::Display>> displayContaining(QPointF point) override {
    co_await async::nextTurn();
    std::optional<plugins::Display> found;
    if (display.bounds.contains(point)) found = display;
    co_return found;
  }
  QCoro::Task<QPointF> cursorScreenPoint() override {
    co_await async::nextTurn();
    co_return QPointF(5, 5);
  }

  // The full bounds are 1280 x 1024 and the work area is 1280 x 984. Centring below uses the work
  // area: for 800 x 600 it gives 240,192, from (1280 - 800) / 2 and (984 - 600) / 2.
  plugins::Display display{QStringLiteral("primary"), QRectF(0, 0, 1280, 1024), QRectF(0, 0, 1280, 984)};
};

// Keeps the geometry queue busy until the test completes open.
QCoro::Task<void> heldUntil(std::shared_ptr<async::Completion> open) { co_await open->wait(); }

// The window in main mode, large where start-up leaves it, watched by the minimise observer
// over a recording window control and one display.
struct ObservedWindow {
  // The 800 x 600 window at 100,100 is the starting shape that each row's expected calls begin
  // from.
  ObservedWindow() {
    window->size = QSizeF(800, 600);
    window->position = QPointF(100, 100);
    root->read(recentTasksProvider);
  }
  QRectF geometry() const { return QRectF(window->position, window->size); }

  std::shared_ptr<test_support::RecordingWindowControl> window =
      std::make_shared<test_support::RecordingWindowControl>();
  std::shared_ptr<state::Container> root = state::Container::create(
      {windowControlProvider.overrideWithValue(window),
       displayInfoProvider.overrideWithValue(std::make_shared<OneDisplay>()),
       authRepositoryProvider.overrideWithValue(std::make_shared<ScriptedSignOut>(SignOut::succeeds))});
  std::shared_ptr<MinimizeObserver> observer = root->read(minimizeObserverProvider);
};

// The strip's placements on focus loss and minimise take turns with the strip's other
// geometry requests, in the order they were asked for.
TEST(MinimizeObserverTest, GeometryRequestsTakeTurnsAndTheLatestShapesTheWindowLast) {
  enum class Request { blur, minimize, taskListed, resizeTo85, restore };
  struct Row {
    const char* name;
    std::optional<QPointF> strip;
    std::optional<QPointF> large;
    std::vector<Request> requests;
    std::vector<std::string> calls;
    QRectF last;
  };
  // The strip is 260 wide: 50 high with no task and 85 high with one. Growing to 85 keeps its
  // bottom edge, since 899 + 50 = 949 = 864 + 85. A restore goes to the large place when one is
  // set (50,60) and otherwise centres in the work area. Blur and minimise waiting together give
  // one placement, with show first because of the minimise.
  const std::vector<Row> rows{
      {"first focus loss of a run: the corner of the display's full area",
       std::nullopt,
       std::nullopt,
       {Request::blur},
       {"setMinimumSize 260x50", "setBounds 990,899 260x50", "setAsFrameless"},
       QRectF(990, 899, 260, 50)},
      {"minimised: shown again, then the strip where the user left it",
       QPointF(40, 300),
       std::nullopt,
       {Request::minimize},
       {"show", "setMinimumSize 260x50", "setBounds 40,300 260x50", "setAsFrameless"},
       QRectF(40, 300, 260, 50)},
      {"a task listed while the placement waits is counted",
       std::nullopt,
       std::nullopt,
       {Request::blur, Request::taskListed},
       {"setMinimumSize 260x85", "setBounds 990,864 260x85", "setAsFrameless"},
       QRectF(990, 864, 260, 85)},
      {"focus loss, minimise and a task-count resize: one placement, then the resize",
       std::nullopt,
       std::nullopt,
       {Request::blur, Request::minimize, Request::resizeTo85},
       {"show", "setMinimumSize 260x50", "setBounds 990,899 260x50", "setAsFrameless", "getBounds",
        "setBounds 990,864 260x85", "setMinimumSize 260x85"},
       QRectF(990, 864, 260, 85)},
      {"a restore asked for after them wins",
       std::nullopt,
       QPointF(50, 60),
       {Request::blur, Request::resizeTo85, Request::restore},
       {"setMinimumSize 260x50", "setBounds 990,899 260x50", "setAsFrameless", "getBounds", "setBounds 990,864 260x85",
        "setMinimumSize 260x85", "setBounds 50,60 800x600", "setTitleBarStyle normal, buttons shown",
        "setMinimumSize 700x500"},
       QRectF(50, 60, 800, 600)},
      {"a focus loss after a restore wins; the restore centres without a place",
       QPointF(40, 300),
       std::nullopt,
       {Request::restore, Request::blur},
       {"setBounds 240,192 800x600", "setTitleBarStyle normal, buttons shown",
        "setMinimumSize 700x500", "setMinimumSize 260x50", "setBounds 40,300 260x50", "setAsFrameless"},
       QRectF(40, 300, 260, 50)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ObservedWindow shown;
    auto& root = shown.root;
    // Rows without a strip or large place leave these providers unset, which the row names
    // describe as having no place.
    if (row.strip) root->notifier(positionProvider)->set(*row.strip);
    if (row.large) root->notifier(largePositionProvider)->set(*row.large);

    // A change already running holds the queue while the requests come in one after another.
    auto open = async::Completion::create();
    // Every request below waits behind this change, so the queue receives all of them before any
    // runs, and the expected calls show how it merges them.
    async::startDetached(root->read(windowGeometryQueueProvider)->apply("running", [open] { return heldUntil(open); }));
    for (const Request request : row.requests) {
      switch (request) {
        case Request::blur: shown.observer->onWindowBlur(); break;
        case Request::minimize: shown.observer->onWindowMinimize(); break;
        case Request::taskListed: root->notifier(aiTasksProvider)->addTask(AITask(AITaskFields{.id = "t1"})); break;
        case Request::resizeTo85: async::startDetached(tryResizeUpwards(*root, 85)); break;
        case Request::restore: async::startDetached(restoreLargeWindowFromStrip(*root)); break;
      }
      // Runs each request's first steps before the next one is made, so the queue receives them in
      // the listed order.
      async::runPendingWork();
    }
    open->complete();
    async::runPendingWork();
    EXPECT_EQ(shown.window->calls, row.calls);
    EXPECT_EQ(shown.geometry(), row.last);
    EXPECT_TRUE(root->read(windowGeometryQueueProvider)->idle());
  }
}

// A move the user makes is read once it has settled and remembered as the strip's place or
// the large window's, by the width the window has then.
TEST(MinimizeObserverTest, AMoveIsRememberedAsTheStripsOrTheLargeWindowsPlaceByItsWidth) {
  // The manual clock lets the test step to just before, and then exactly to, the move settle time.
  auto clock = std::make_shared<async::ManualScheduler>();
  const async::ScopedScheduler scheduled(clock);
  ObservedWindow shown;
  auto& root = shown.root;
  auto& window = shown.window;
  struct Row {
    const char* name;
    QRectF moved;
    bool strip;
    std::string titleBarCall;
  };
  // The width bound lies between 261 and 262. A window 262 wide is stored as the large window's
  // place; one 261 wide or less, whatever its height, is stored as the strip's. The title bar call
  // matches the shape chosen.
  const std::vector<Row> rows{
      {"the large window", QRectF(50, 60, 800, 600), false, "setTitleBarStyle normal, buttons shown"},
      {"262 wide is still the large window", QRectF(70, 80, 262, 400), false, "setTitleBarStyle normal, buttons shown"},
      {"261 wide is the strip", QRectF(40, 300, 261, 50), true, "setAsFrameless"},
      {"the patient picker is the strip too", QRectF(30, 200, 260, 300), true, "setAsFrameless"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The distinct places 1,1 and 2,2 show afterwards which of the two stores the move changed.
    root->notifier(positionProvider)->set(QPointF(1, 1));
    root->notifier(largePositionProvider)->set(QPointF(2, 2));
    // Cleared so the checks below see only the calls the settled move causes.
    window->calls.clear();
    window->position = row.moved.topLeft();
    window->size = row.moved.size();
    shown.observer->onWindowMoved();
    async::runPendingWork();
    // One millisecond short of kMoveSettle, the observer has read nothing yet.
    clock->advance(MinimizeObserver::kMoveSettle - std::chrono::milliseconds(1));
    async::runPendingWork();
    EXPECT_TRUE(window->calls.empty()) << "the move is read once it has settled";
    clock->advance(std::chrono::milliseconds(1));
    async::runPendingWork();
    // The observer reads size first, then position, then makes the frame call for the shape that
    // the width decides.
    EXPECT_EQ(window->calls, (std::vector<std::string>{"getSize", "getPosition", row.titleBarCall}));
    EXPECT_EQ(root->read(positionProvider), row.strip ? row.moved.topLeft() : QPointF(1, 1));
    EXPECT_EQ(root->read(largePositionProvider), row.strip ? QPointF(2, 2) : row.moved.topLeft());
  }
}

}  // namespace
}  // namespace zovra::app
