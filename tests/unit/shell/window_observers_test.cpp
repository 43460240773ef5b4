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

enum class SignOut { succeeds, fails, hangs };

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
    observer->onWindowClose();
    for (int turn = 0; turn < 20; ++turn) async::runPendingWork();
    clock->advance(SignoutOnCloseObserver::kSignOutLimit);
    for (int turn = 0; turn < 20; ++turn) async::runPendingWork();

    EXPECT_EQ(auth->signOuts, 1);
    EXPECT_EQ(window->calls, (std::vector<std::string>{"hide", "setSkipTaskbar on", "destroy"}));
    EXPECT_NE(console.find(row.line), std::string::npos) << console;
    auth->never->complete();
    for (int turn = 0; turn < 5; ++turn) async::runPendingWork();
  }
}

}  // namespace
}  // namespace zovra::app
