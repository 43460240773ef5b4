/*
 * Declares the scheduler that reads the system clock and runs Qt timers.
 */
#pragma once

#include "async/scheduler.h"

namespace zovra::async {

class RealScheduler final : public Scheduler {
 public:
  QDateTime now() const override;
  [[nodiscard]] Timer callAfter(std::chrono::milliseconds delay, std::function<void()> action) override;
};

}  // namespace zovra::async
