/*
 * Checks the schedulers: ManualScheduler moves a virtual clock only through advance() and fires
 * timers in due order, and RealScheduler waits for real time. A Timer handle cancels its callback
 * when cancelled or dropped. ScopedScheduler installs a scheduler as the one scheduler() returns,
 * so coroutine delays follow the manual clock.
 */
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "async/blocking_wait.h"
#include "async/detached.h"
#include "async/loop.h"
#include "async/manual_scheduler.h"
#include "async/real_scheduler.h"

namespace zovra::async {
namespace {

using namespace std::chrono_literals;

// Due-time ties fire in creation order.
TEST(ManualScheduler, FiresTimersInOrderOfDueTimeThenCreation) {
  ManualScheduler clock;
  std::vector<std::string> fired;
  Timer late = clock.callAfter(300ms, [&] { fired.push_back("300"); });
  Timer firstAt100 = clock.callAfter(100ms, [&] { fired.push_back("100a"); });
  Timer secondAt100 = clock.callAfter(100ms, [&] { fired.push_back("100b"); });
  Timer never = clock.callAfter(1s, [&] { fired.push_back("1s"); });
  // 299 ms passes both 100 ms timers but stops 1 ms short of the 300 ms one.
  clock.advance(299ms);
  EXPECT_EQ(fired, (std::vector<std::string>{"100a", "100b"}));
  clock.advance(1ms);
  EXPECT_EQ(fired.back(), "300");
  EXPECT_EQ(fired.size(), 3u);
}

TEST(ManualScheduler, NowMovesWithTheTimersAndDroppedTimersNeverFire) {
  ManualScheduler clock;
  const QDateTime start = clock.now();
  QDateTime seenAt;
  // Inside a callback, now() reads the timer's due time rather than the end of the advance.
  Timer seen = clock.callAfter(250ms, [&] { seenAt = clock.now(); });
  { Timer dropped = clock.callAfter(10ms, [] { FAIL() << "a dropped timer fired"; }); }
  // The dropped timer's handle left its scope before the advance, so its callback never runs.
  clock.advance(1s);
  EXPECT_EQ(start.msecsTo(seenAt), 250);
  EXPECT_EQ(start.msecsTo(clock.now()), 1000);
}

TEST(ManualScheduler, TimersSetByAFiredTimerWithinTheWindowFireToo) {
  ManualScheduler clock;
  std::vector<int> fired;
  Timer inner;
  Timer outer = clock.callAfter(100ms, [&] {
    fired.push_back(1);
    // The inner timer is due at 100 + 100 = 200 ms, still inside the 200 ms advance, so it fires
    // during the same call.
    inner = clock.callAfter(100ms, [&] { fired.push_back(2); });
  });
  clock.advance(200ms);
  EXPECT_EQ(fired, (std::vector<int>{1, 2}));
}

// advance() runs queued loop work between timers, so the nextTurn in the middle does not delay the
// second sleep.
TEST(ManualScheduler, DelaysAndQueuedWorkInterleaveDeterministically) {
  auto clock = std::make_shared<ManualScheduler>();
  // While installed, scheduler() returns the manual clock for the task below.
  ScopedScheduler installed(clock);
  std::vector<std::string> steps;
  auto steppingTask = [&]() -> QCoro::Task<void> {
    co_await scheduler().delay(1s);
    steps.push_back("after 1 s");
    co_await nextTurn();
    co_await scheduler().delay(100ms);
    steps.push_back("after 1.1 s");
  };
  startDetached(steppingTask());
  // 999 ms: the 1 s delay is not due yet.
  clock->advance(999ms);
  EXPECT_TRUE(steps.empty());
  // At 1000 ms the first step runs, the nextTurn work runs inside advance, and the 100 ms delay
  // falls due at 1100 ms, the end of this advance.
  clock->advance(101ms);
  EXPECT_EQ(steps, (std::vector<std::string>{"after 1 s", "after 1.1 s"}));
}

TEST(ManualScheduler, CallEveryRepeatsUntilCancelled) {
  ManualScheduler clock;
  int ticks = 0;
  Timer every = clock.callEvery(20s, [&] { ++ticks; });
  // 65 s covers the ticks at 20, 40 and 60 s, so there are 3.
  clock.advance(65s);
  EXPECT_EQ(ticks, 3);
  // After cancel no further tick fires, even across 60 more seconds.
  every.cancel();
  clock.advance(60s);
  EXPECT_EQ(ticks, 3);
}

TEST(RealScheduler, DelayWaitsAtLeastTheDuration) {
  RealScheduler real;
  const auto start = std::chrono::steady_clock::now();
  // Only a lower bound is checked, since the loop may wake late.
  blockingWait(real.delay(30ms));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 30ms);
}

}  // namespace
}  // namespace zovra::async
