#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include <QCoro/QCoroTask>
#include <QDateTime>

#include "async/subscription.h"

namespace zovra::async {

// A pending timer: cancelled when cancelled explicitly or dropped.
using Timer = Subscription;

// The one source of time and timers for application code, so that tests of hang-overs,
// queues and keystroke timing run on a manual clock. Used on the loop only.
class Scheduler {
 public:
  virtual ~Scheduler() = default;

  // Local wall-clock time.
  virtual QDateTime now() const = 0;

  [[nodiscard]] virtual Timer callAfter(std::chrono::milliseconds delay, std::function<void()> action) = 0;

  [[nodiscard]] Timer callEvery(std::chrono::milliseconds period, std::function<void()> action);

  // Completes after `duration`; dropping the awaiting coroutine cancels the timer.
  QCoro::Task<void> delay(std::chrono::milliseconds duration);
};

// The process-wide scheduler: real unless a test installed another.
Scheduler& scheduler();

// Installs a scheduler for the lifetime of this object, then puts the previous one back.
class ScopedScheduler {
 public:
  explicit ScopedScheduler(std::shared_ptr<Scheduler> replacement);
  ~ScopedScheduler();
  ScopedScheduler(const ScopedScheduler&) = delete;
  ScopedScheduler& operator=(const ScopedScheduler&) = delete;

 private:
  std::shared_ptr<Scheduler> _previous;
};

}  // namespace zovra::async
