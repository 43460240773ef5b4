/*
 * On the first close request, hides the window, takes it out of the taskbar, signs the user out,
 * then destroys the window. The sign-out runs detached and records its result in a shared outcome.
 * A timer completes the same Completion after 5 s, so the close waits for whichever comes first.
 * The outcome is then logged, with a stack trace if the sign-out failed or ran past the limit.
 */
#include "app/window/signout_on_close_observer.h"

#include "app/repositories/auth_repository_provider.h"
#include "app/services/platform_plugins.h"
#include "async/completion.h"
#include "async/detached.h"
#include "async/scheduler.h"
#include "console/console.h"
#include "error_reporting/stack_trace.h"

namespace zovra::app {
namespace {

struct SignOutOutcome {
  // Meaningful only when finished is true; if finished is still false when the wait ends, the time
  // limit was reached.
  std::exception_ptr error;
  bool finished = false;
};

QCoro::Task<void> signOut(std::shared_ptr<AuthRepository> repository, std::shared_ptr<SignOutOutcome> outcome,
                          std::shared_ptr<async::Completion> done) {
  try {
    co_await repository->signOut();
  } catch (...) {
    outcome->error = std::current_exception();
  }
  outcome->finished = true;
  // Completing on failure as well means a failed sign-out does not hold the close until the timer
  // fires.
  done->complete();
}

void printStackTrace() {
  for (const auto& frame : error_reporting::currentStack(1)) {
    // A frame with no function name prints as "?", and the module is added in parentheses only
    // when it is known.
    console::printLine("    at " + (frame.function.empty() ? std::string("?") : frame.function) +
                       (frame.module.empty() ? "" : " (" + frame.module + ")"));
  }
}

QCoro::Task<void> signOutAndClose(std::shared_ptr<plugins::WindowControlPlugin> window,
                                  std::shared_ptr<AuthRepository> repository) {
  co_await window->hide();
  co_await window->setSkipTaskbar(true);
  auto outcome = std::make_shared<SignOutOutcome>();
  auto done = async::Completion::create();
  async::startDetached(signOut(std::move(repository), outcome, done));
  // Whichever of the sign-out and this timer completes done first resumes the wait below.
  const async::Timer limit = async::scheduler().callAfter(SignoutOnCloseObserver::kSignOutLimit, [done] { done->complete(); });
  co_await done->wait();
  if (outcome->finished && !outcome->error) {
    console::printLine("Firebase user signed out before exit");
  } else {
    // On a timeout the reason reads "the sign-out did not finish within 5 s".
    const std::string reason =
        outcome->finished ? async::errorText(outcome->error)
                          : "the sign-out did not finish within " +
                                std::to_string(SignoutOnCloseObserver::kSignOutLimit.count()) + " s";
    console::printLine("Error signing out during window close: " + reason);
    printStackTrace();
  }
  // Reached on every path, whether or not the sign-out succeeded.
  co_await window->destroy();
}

}  // namespace

void SignoutOnCloseObserver::onWindowClose() {
  // A further close event while the first is in progress is ignored. closing() exposes this flag,
  // so MinimizeObserver can skip the blur caused by hiding the window.
  if (_closing) return;
  _closing = true;
  async::startDetached(signOutAndClose(_ref.read(windowControlProvider), _ref.read(authRepositoryProvider)));
}

const state::Provider<std::shared_ptr<SignoutOnCloseObserver>> signoutOnCloseObserverProvider(
    "signoutOnCloseObserverProvider", state::Lifetime::keepAlive,
    [](state::Ref ref) { return std::make_shared<SignoutOnCloseObserver>(ref); });

}  // namespace zovra::app
