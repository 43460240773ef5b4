/*
 * Checks withinTimeLimit against a manual clock. answerAfter makes a task that waits on
 * scheduler() and then returns a record or throws, and the fixture's run drives a detached
 * coroutine that awaits it with a 1000 ms limit while stepping the clock. run gives nullopt both
 * for a failure in time and for the limit, and failure tells the two apart: it holds the error
 * text or stays empty.
 */
#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include <QTest>
#include <gtest/gtest.h>

#include "async/blocking_wait.h"
#include "async/detached.h"
#include "async/manual_scheduler.h"
#include "async/time_limit.h"

namespace zovra::async {
namespace {

using namespace std::chrono_literals;

// A value that comes `after` on the clock, or an error instead.
QCoro::Task<std::string> answerAfter(std::chrono::milliseconds after, bool fails, std::shared_ptr<bool> ended) {
  co_await scheduler().delay(after);
  *ended = true;
  if (fails) throw std::runtime_error("the read failed");
  co_return std::string("the record");
}

class WithinTimeLimit : public ::testing::Test {
 protected:
  // Runs withinTimeLimit on the manual clock until it gives its outcome.
  std::optional<std::string> run(std::chrono::milliseconds answerTime, bool fails = false) {
    // The outer optional stays empty until the coroutine finishes; the inner one is nullopt both
    // at the limit and on a failure.
    std::optional<std::optional<std::string>> outcome;
    // The coroutine lambda gets the task and the references as parameters, not captures, because
    // parameters live in the coroutine frame while captures live in the closure, a temporary gone
    // at the end of this statement.
    startDetached([](QCoro::Task<std::string> task, std::optional<std::optional<std::string>>& into,
                     std::string& failure) -> QCoro::Task<void> {
      try {
        into.emplace(co_await withinTimeLimit(std::move(task), 1000ms));
      } catch (const std::runtime_error& error) {
        failure = error.what();
        into.emplace(std::nullopt);
      }
    }(answerAfter(answerTime, fails, ended), outcome, failure));
    // At most 300 steps of 10 ms, so 3000 ms of clock time; qWait(1) lets queued Qt work run
    // between advances so resumed coroutines can go on.
    for (int step = 0; step < 300 && !outcome; ++step) {
      QTest::qWait(1);
      clock->advance(10ms);
    }
    EXPECT_TRUE(outcome.has_value()) << "withinTimeLimit never ended";
    return outcome.value_or(std::nullopt);
  }

  std::shared_ptr<ManualScheduler> clock = std::make_shared<ManualScheduler>();
  // Declared after clock, so it is built after it and destroyed before it; answerAfter's delays
  // follow clock->advance only while it lives.
  ScopedScheduler scopedClock{clock};
  // Shared with the task, which keeps its own copy of the pointer.
  std::shared_ptr<bool> ended = std::make_shared<bool>(false);
  std::string failure;
};

TEST_F(WithinTimeLimit, GivesWhatTheTaskGivesInTime) {
  // 990 ms ends one 10 ms step before the 1000 ms limit.
  EXPECT_EQ(run(990ms), "the record");
  EXPECT_EQ(failure, "");
}

TEST_F(WithinTimeLimit, PassesOnAFailureInTime) {
  EXPECT_EQ(run(500ms, true), std::nullopt);
  EXPECT_EQ(failure, "the read failed");
}

TEST_F(WithinTimeLimit, GivesNothingAtTheLimitAndLetsTheTaskEndOnItsOwn) {
  EXPECT_EQ(run(2500ms, true), std::nullopt);
  EXPECT_EQ(failure, "") << "a failure after the limit is nobody's";
  // run stops stepping once the outcome is set, so the clock has not reached 2500 ms and the task
  // is still waiting; advancing 2 s more takes it past 2500 ms so it finishes by itself.
  EXPECT_FALSE(*ended);
  clock->advance(2s);
  EXPECT_TRUE(QTest::qWaitFor([&] { return *ended; }, 1000));
}

}  // namespace
}  // namespace zovra::async
