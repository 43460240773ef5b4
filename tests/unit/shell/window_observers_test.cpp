/*
 * Tests two window behaviours under a manual clock. The sign-out-on-close observer is driven with
 * a scripted auth repository whose sign-out succeeds, throws or never finishes, and with a window
 * control that records its calls; each row builds a fresh container overriding both providers,
 * presses close twice, drains queued work, advances the clock by the sign-out limit, drains again,
 * and then checks the window calls and the console line. WidthSwitch is checked to show its full
 * layout from 600 pixels wide and the compact one below, building each only when switched to.
 */
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>
#include <gtest/gtest.h>

#include "app/providers/auth_repository_provider.h"
#include "app/providers/platform_plugins.h"
#include "app/services/signout_on_close_observer.h"
#include "app/widgets/width_switch.h"
#include "async/completion.h"
#include "console/console.h"
#include "async/loop.h"
#include "async/manual_scheduler.h"
#include "async/scheduler.h"
#include "state/container.h"
#include "support/recording_window_control.h"

// Closing in main mode: the window goes out of sight, the user is signed out and the window is
// destroyed, whatever the sign-out does, and within a few seconds at most.
namespace zovra::app {
namespace {

using namespace std::chrono_literals;

// The three ways the scripted sign-out can end.
enum class SignOut { succeeds, fails, hangs };

// Both sign-ins answer with no result; only signOut matters to the observer under test.
class ScriptedSignOut final : public AuthRepository {
 public:
  explicit ScriptedSignOut(SignOut outcome) : _outcome(outcome) {}
  QCoro::Task<std::optional<backend::SignInResult>> signInWithGoogle() override { co_return std::nullopt; }
  QCoro::Task<std::optional<backend::SignInResult>> signInWithApple() override { co_return std::nullopt; }
  // Counts every call, then yields one turn so the outcome arrives asynchronously rather than
  // inside the caller; fails throws, and hangs waits on never, which nothing completes until the
  // row ends.
  QCoro::Task<void> signOut() override {
    ++signOuts;
    co_await async::nextTurn();
    if (_outcome == SignOut::fails) throw std::runtime_error("network unreachable");
    if (_outcome == SignOut::hangs) co_await never->wait();
  }
  std::optional<backend::User> currentUser() const override { return std::nullopt; }
  async::Stream<std::optional<backend::User>> authStateChanges() const override { return _states.stream(); }

  int signOuts = 0;
  // Completed at the end of each row so a hanging sign-out can resume and finish before the row's
  // objects go away.
  std::shared_ptr<async::Completion> never = async::Completion::create();

 private:
  SignOut _outcome;
  // Never fed, so authStateChanges carries no events.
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
    // A fresh clock per row keeps timers left by one row from firing in the next.
    auto clock = std::make_shared<async::ManualScheduler>();
    const async::ScopedScheduler scheduled(clock);
    auto window = std::make_shared<test_support::RecordingWindowControl>();
    auto auth = std::make_shared<ScriptedSignOut>(row.outcome);
    auto root = state::Container::create(
        {windowControlProvider.overrideWithValue(window), authRepositoryProvider.overrideWithValue(auth)});
    auto observer = root->read(signoutOnCloseObserverProvider);

    std::string console;
    // Each console line is appended with a newline, so find can look for the expected line
    // anywhere in what the row printed.
    const auto capture = console::addSink([&console](std::string_view line) { console.append(line).append("\n"); });
    // The close button, pressed twice in quick succession.
    observer->onWindowClose();
    observer->onWindowClose();
    // Queued work runs repeatedly so the chained steps of the close, including the sign-out's
    // extra turn, all happen before the clock moves.
    for (int turn = 0; turn < 20; ++turn) async::runPendingWork();
    // Advancing by the limit fires the time limit for the hanging sign-out; in the other rows the
    // sign-out has already ended by now.
    clock->advance(SignoutOnCloseObserver::kSignOutLimit);
    for (int turn = 0; turn < 20; ++turn) async::runPendingWork();

    // Two presses give one sign-out.
    EXPECT_EQ(auth->signOuts, 1);
    // In every outcome the window is hidden and taken off the taskbar before it is destroyed, and
    // each call happens once.
    EXPECT_EQ(window->calls, (std::vector<std::string>{"hide", "setSkipTaskbar on", "destroy"}));
    EXPECT_NE(console.find(row.line), std::string::npos) << console;
    auth->never->complete();
    for (int turn = 0; turn < 5; ++turn) async::runPendingWork();
  }
}

}  // namespace
}  // namespace zovra::app

namespace zovra::app {
namespace {

// The main routes' layout follows the width it is given, at every layout, without navigation.
TEST(WidthSwitchTest, SixHundredPixelsAndMoreGiveTheFullLayout) {
  int builds = 0;
  // Each builder counts its builds and names its widget, so the step can tell which layout is
  // current and how often one was built.
  const auto named = [&builds](const char* name) {
    return [&builds, name] {
      ++builds;
      auto widget = std::make_unique<QWidget>();
      widget->setObjectName(QString::fromLatin1(name));
      return widget;
    };
  };
  // 600 is the least width that gets the full layout.
  WidthSwitch layouts(600, named("full"), named("compact"));
  struct Step {
    int width;
    const char* shown;
    int builds;
  };
  // 800 builds full (1); 600 still shows full without building; 599 builds compact (2); 260 stays
  // compact; returning to 600 builds full again (3), so a layout switched away from is not reused.
  for (const Step& step : {Step{800, "full", 1}, Step{600, "full", 1}, Step{599, "compact", 2}, Step{260, "compact", 2},
                           Step{600, "full", 3}}) {
    SCOPED_TRACE(step.width);
    layouts.resize(step.width, 400);
    layouts.show();
    // Queued work runs before the check, so a switch made on a later turn is seen.
    async::runPendingWork();
    ASSERT_TRUE(layouts.current());
    EXPECT_EQ(layouts.current()->objectName().toStdString(), step.shown);
    EXPECT_EQ(builds, step.builds) << "a layout is built only when it is switched to";
  }
}

}  // namespace
}  // namespace zovra::app
