#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <utility>

#include "async/scheduler.h"

namespace zovra::async {

// A clock that moves only when a test advances it. Timers fire in order of due time, then of
// creation; work posted to the loop by a fired timer runs before the next timer fires.
class ManualScheduler final : public Scheduler {
 public:
  explicit ManualScheduler(QDateTime start = QDateTime(QDate(2026, 1, 5), QTime(9, 0)));

  QDateTime now() const override { return _now; }
  [[nodiscard]] Timer callAfter(std::chrono::milliseconds delay, std::function<void()> action) override;

  void advance(std::chrono::milliseconds duration);
  std::size_t pendingTimers() const { return _timers->size(); }

 private:
  using Key = std::pair<QDateTime, std::uint64_t>;
  QDateTime _now;
  std::uint64_t _sequence = 0;
  std::shared_ptr<std::map<Key, std::function<void()>>> _timers;
};

}  // namespace zovra::async
