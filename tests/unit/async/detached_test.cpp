/*
 * Checks the background-task helpers: startDetached takes ownership of a task that nothing awaits
 * and routes its exception to the unhandled-error handler, blockingWait runs a task to its end on
 * the calling thread, and nextTurn defers a task to a later pass of the loop.
 */
#include <chrono>
#include <cstring>

#include <QCoreApplication>
#include <QTest>
#include <QCoro/QCoroTimer>
#include <gtest/gtest.h>

#include "async/blocking_wait.h"
#include "async/detached.h"
#include "async/loop.h"

namespace zovra::async {
namespace {

// Each test collects unhandled errors in _errors; TearDown removes the handler so it cannot
// outlive the fixture it captures.
class Detached : public testing::Test {
 protected:
  void SetUp() override {
    setUnhandledErrorHandler([this](std::exception_ptr error) { _errors.push_back(error); });
  }
  void TearDown() override { setUnhandledErrorHandler({}); }
  std::vector<std::exception_ptr> _errors;
};

// The throw comes only after a turn, so it happens outside the startDetached call, once nothing
// holds the task.
QCoro::Task<void> failAfterATurn() {
  co_await nextTurn();
  throw std::runtime_error("lost in the background");
}

TEST_F(Detached, ExceptionOfANotAwaitedTaskReachesTheHandler) {
  startDetached(failAfterATurn());
  // The task is suspended at nextTurn, so nothing has thrown yet.
  EXPECT_TRUE(_errors.empty());
  runPendingWork();
  ASSERT_EQ(_errors.size(), 1u);
  EXPECT_THROW(std::rethrow_exception(_errors.front()), std::runtime_error);
}

TEST_F(Detached, ValueTasksAreOwnedToo) {
  // The throw leaves no value, and the error still reaches the handler just like a void task's.
  startDetached([]() -> QCoro::Task<int> {
    co_await nextTurn();
    throw std::logic_error("no value");
  }());
  runPendingWork();
  EXPECT_EQ(_errors.size(), 1u);
}

TEST(BlockingWait, ReturnsTheValueAndRethrows) {
  EXPECT_EQ(blockingWait([]() -> QCoro::Task<int> {
              co_await nextTurn();
              co_return 7;
            }()),
            7);
  // blockingWait rethrows the task's own exception type.
  EXPECT_THROW(blockingWait(failAfterATurn()), std::runtime_error);
}

// Leaves junk where the frames of the calls just returned from were.
[[gnu::noinline]] void overwriteTheStack() {
  // volatile keeps the writes from being optimised away; 64 KiB reaches well past the frames the
  // failed wait just left.
  volatile unsigned char junk[64 * 1024];
  std::memset(const_cast<unsigned char*>(junk), 0xA5, sizeof junk);
}

// After a timed-out wait the task keeps running and must later finish without touching the stack
// of the wait that returned.
TEST(BlockingWait, ATaskThatEndsAfterTheTimeLimitHarmsNothingWhenItEnds) {
  using namespace std::chrono_literals;
  int finished = 0;
  auto late = [](int& finished) -> QCoro::Task<int> {
    co_await QCoro::sleepFor(100ms);
    ++finished;
    co_return 7;
  };
  // The 10 ms limit runs out long before the 100 ms sleep ends, so blockingWait throws
  // runtime_error.
  EXPECT_THROW(blockingWait(late(finished), 10ms), std::runtime_error);
  overwriteTheStack();
  // qWaitFor runs the event loop for up to 5 s until the abandoned task has finished; finished
  // still lives in this test's frame.
  EXPECT_TRUE(QTest::qWaitFor([&] { return finished == 1; }, 5000));
  // A later wait without a limit still works normally.
  EXPECT_EQ(blockingWait(late(finished)), 7);
}

TEST(NextTurn, ResumesOnlyAfterTheCallerReturned) {
  bool resumed = false;
  auto resume = [&]() -> QCoro::Task<void> {
    co_await nextTurn();
    resumed = true;
  };
  // resumed stays false after the call returns, so nextTurn suspended the task; blockingWait then
  // runs the loop until it finishes.
  auto task = resume();
  EXPECT_FALSE(resumed);
  blockingWait(std::move(task));
  EXPECT_TRUE(resumed);
}

}  // namespace
}  // namespace zovra::async
