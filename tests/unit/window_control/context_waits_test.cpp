/*
 * Checks the window control's context-bound waits by destroying their context object while they
 * wait and after they have ended. record() runs a wait, keeps the message of a WindowControlError
 * and marks completion. kWaits lists a next-turn wait, a long sleep and a condition that never
 * holds, so only the context going away can end them within the test.
 */
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QTest>
#include <gtest/gtest.h>

#include "async/loop.h"
#include "plugins/window_control/linux/context_waits.h"
#include "plugins/window_control/window_control_error.h"

// The window control's waits when the plugin that owns them goes away while they wait: the
// waiting operation fails instead of never returning.
namespace zovra::plugins {
namespace {

using namespace std::chrono_literals;

struct Outcome {
  bool done = false;
  std::optional<std::string> error;
};

// Only WindowControlError is caught. done is set after the catch, so it stays false while the wait
// is still pending.
QCoro::Task<void> record(QCoro::Task<void> wait, std::shared_ptr<Outcome> outcome) {
  try {
    co_await std::move(wait);
  } catch (const WindowControlError& error) {
    outcome->error = error.what();
  }
  outcome->done = true;
}

// A ten-minute limit and a condition that is never true leave the context's destruction as the
// only way this wait ends within the test's two seconds.
QCoro::Task<void> untilNever(QObject* context) {
  co_await waitUntil(context, [] { return false; }, 10min);
}

QCoro::Task<void> sleepLong(QObject* context) { co_await sleepFor(context, 10min); }

QCoro::Task<void> sleepShort(QObject* context) { co_await sleepFor(context, 1ms); }

const std::vector<std::pair<const char*, std::function<QCoro::Task<void>(QObject*)>>> kWaits{
    {"a later turn", laterTurn},
    {"a sleep", sleepLong},
    {"a wait for a condition", untilNever},
};

TEST(ContextWaits, AWaitWhoseContextGoesAwayFailsOnALaterTurnInsteadOfHanging) {
  for (const auto& [name, wait] : kWaits) {
    SCOPED_TRACE(name);
    auto context = std::make_unique<QObject>();
    auto outcome = std::make_shared<Outcome>();
    auto waiting = record(wait(context.get()), outcome);
    context.reset();
    // Checked right after reset(): the failure must arrive on a later turn, not from inside
    // QObject's destructor.
    EXPECT_FALSE(outcome->done) << "not resumed inside the context's destructor";
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcome->done; }, 2000));
    ASSERT_TRUE(outcome->error.has_value());
    EXPECT_NE(outcome->error->find("did not complete"), std::string::npos) << *outcome->error;
  }
}

TEST(ContextWaits, AWaitThatEndedIsNotDisturbedWhenItsContextGoesLater) {
  auto context = std::make_unique<QObject>();
  auto outcome = std::make_shared<Outcome>();
  auto waiting = record(sleepShort(context.get()), outcome);
  ASSERT_TRUE(QTest::qWaitFor([&] { return outcome->done; }, 2000));
  context.reset();
  async::runPendingWork();
  EXPECT_EQ(outcome->error, std::nullopt);
}

}  // namespace
}  // namespace zovra::plugins
