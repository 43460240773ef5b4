/*
 * Runs a one-shot signal: a waiter that arrives after completion goes straight on, and an earlier
 * waiter parks its coroutine handle in the signal's list until complete() resumes it through the
 * event loop.
 */
#include "app/providers/load_signal.h"

#include <utility>

#include "async/loop.h"

namespace zovra::app {
namespace {

struct Awaiter {
  bool ready;
  std::vector<std::coroutine_handle<>>* waiters;
  bool await_ready() const noexcept { return ready; }
  void await_suspend(std::coroutine_handle<> handle) { waiters->push_back(handle); }
  void await_resume() const noexcept {}
};

}  // namespace

void LoadSignal::complete() {
  if (_completed) return;
  _completed = true;
  // std::exchange empties the list before any resume is posted, and the flag makes a second
  // complete() return at once.
  for (auto handle : std::exchange(_waiters, {})) async::postToLoop([handle] { handle.resume(); });
}

QCoro::Task<void> LoadSignal::wait(std::shared_ptr<LoadSignal> signal) {
  // A named awaiter: g++ 12 may destroy a temporary one twice.
  Awaiter awaiter{signal->_completed, &signal->_waiters};
  co_await awaiter;
}

}  // namespace zovra::app
