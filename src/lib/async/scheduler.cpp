/*
 * Holds the process-wide scheduler, a RealScheduler until ScopedScheduler swaps it, and builds
 * delays and repeating timers on callAfter. A delay keeps its timer in the awaiter, so destroying
 * the suspended frame cancels it. A repeating timer re-arms itself before each action, from state
 * owned by the returned Timer.
 */
#include "async/scheduler.h"

#include <coroutine>
#include <utility>

#include "async/real_scheduler.h"

namespace zovra::async {
namespace {

std::shared_ptr<Scheduler>& current() {
  static std::shared_ptr<Scheduler> instance = std::make_shared<RealScheduler>();
  return instance;
}

class DelayAwaiter {
 public:
  DelayAwaiter(Scheduler& scheduler, std::chrono::milliseconds duration) : _scheduler(scheduler), _duration(duration) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> handle) {
    _timer = _scheduler.callAfter(_duration, [handle] { handle.resume(); });
  }
  void await_resume() const noexcept {}

 private:
  Scheduler& _scheduler;
  std::chrono::milliseconds _duration;
  Timer _timer;
};

struct Repeating {
  Scheduler* scheduler;
  std::chrono::milliseconds period;
  std::function<void()> action;
  Timer next;

  void arm(const std::shared_ptr<Repeating>& self) {
    // Weak, so a callback that fires after the returned Timer dropped the state stops.
    next = scheduler->callAfter(period, [weak = std::weak_ptr<Repeating>(self)] {
      auto me = weak.lock();
      if (!me) return;
      // Re-armed before the action runs, so an action that cancels the repetition cancels the new
      // timer.
      me->arm(me);
      me->action();
    });
  }
};

}  // namespace

Timer Scheduler::callEvery(std::chrono::milliseconds period, std::function<void()> action) {
  auto repeating = std::make_shared<Repeating>(Repeating{this, period, std::move(action), {}});
  repeating->arm(repeating);
  return Timer([repeating]() mutable { repeating->next.cancel(); });
}

QCoro::Task<void> Scheduler::delay(std::chrono::milliseconds duration) {
  co_await DelayAwaiter(*this, duration);
}

Scheduler& scheduler() { return *current(); }

ScopedScheduler::ScopedScheduler(std::shared_ptr<Scheduler> replacement)
    : _previous(std::exchange(current(), std::move(replacement))) {}

ScopedScheduler::~ScopedScheduler() { current() = std::move(_previous); }

}  // namespace zovra::async
