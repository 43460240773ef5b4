/*
 * Drives the window geometry queue with changes that log their start and end, then wait on a
 * per-name completion, so the test decides when each change finishes. request() makes a gate and
 * hands the queue a factory. track() turns each request's result into a line in outcomes. finish()
 * opens one gate and lets the event loop run so the queue can start what waits next. The checks
 * compare the log, which shows what actually ran, with the outcomes, which show how each request
 * ended.
 */
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <QTest>
#include <gtest/gtest.h>

#include "app/window/window_geometry_queue.h"
#include "async/blocking_wait.h"
#include "async/completion.h"
#include "async/detached.h"

namespace zovra::app {
namespace {

// A change that notes when it starts and ends and runs until the test lets it finish.
struct Gate {
  std::shared_ptr<async::Completion> open = async::Completion::create();
};

// The start is logged before suspending, so a start line with no end line means the change is
// still held at its gate. A failing change throws after its gate opens and never logs its end.
QCoro::Task<void> gatedChange(std::vector<std::string>* log, std::string name, std::shared_ptr<async::Completion> gate,
                              bool fails) {
  log->push_back(name + " start");
  co_await gate->wait();
  if (fails) throw std::runtime_error("the window is gone");
  log->push_back(name + " end");
}

class WindowGeometryQueueTest : public ::testing::Test {
 protected:
  // Asks for a change; its outcome lands in `outcomes` under its name when the request ends.
  void request(const std::string& kind, const std::string& name, bool fails = false) {
    // The gate exists before apply(), and the factory looks it up by name only when the queue
    // calls it. A request the queue drops never calls it, as the missing 120 high start in the
    // first test shows.
    gates[name] = async::Completion::create();
    async::startDetached(track(queue->apply(kind, [this, name, fails] { return gatedChange(&log, name, gates[name], fails); }),
                               name));
  }
  QCoro::Task<void> track(QCoro::Task<void> request, std::string name) {
    try {
      co_await std::move(request);
      outcomes.push_back(name + " done");
    } catch (const std::exception& error) {
      outcomes.push_back(name + " failed: " + error.what());
    }
  }
  // The 20 ms wait lets the finished change return and the queue start the next waiting change
  // before the caller checks the log.
  void finish(const std::string& name) {
    gates[name]->complete();
    QTest::qWait(20);
  }

  std::shared_ptr<WindowGeometryQueue> queue = std::make_shared<WindowGeometryQueue>();
  std::map<std::string, std::shared_ptr<async::Completion>> gates;
  std::vector<std::string> log;
  std::vector<std::string> outcomes;
};

TEST_F(WindowGeometryQueueTest, ChangesRunOneAtATimeAndOnlyTheLatestWaitingOneOfAKindIsApplied) {
  request(WindowGeometryQueue::kStripHeight, "85 high");
  request(WindowGeometryQueue::kStripHeight, "120 high");
  request(WindowGeometryQueue::kLargeWindow, "large");
  // This is the same kind as 120 high, which is still waiting, so 120 high ends as done without
  // ever starting. 50 high then runs after large, behind the large request made before it, not in
  // the dropped request's place.
  request(WindowGeometryQueue::kStripHeight, "50 high");
  QTest::qWait(20);
  EXPECT_EQ(log, (std::vector<std::string>{"85 high start"})) << "nothing starts while a change runs";
  EXPECT_EQ(outcomes, (std::vector<std::string>{"120 high done"})) << "the older waiting height gave way at once";

  finish("85 high");
  EXPECT_EQ(log, (std::vector<std::string>{"85 high start", "85 high end", "large start"}));
  finish("large");
  finish("50 high");
  EXPECT_EQ(log, (std::vector<std::string>{"85 high start", "85 high end", "large start", "large end", "50 high start",
                                           "50 high end"}));
  EXPECT_EQ(outcomes, (std::vector<std::string>{"120 high done", "85 high done", "large done", "50 high done"}));
  EXPECT_TRUE(queue->idle());

  // Idle again, the next change starts at once.
  request(WindowGeometryQueue::kStripHeight, "155 high");
  QTest::qWait(20);
  EXPECT_EQ(log.back(), "155 high start");
  finish("155 high");
  EXPECT_TRUE(queue->idle());
}

TEST_F(WindowGeometryQueueTest, AFailedChangeFailsItsOwnRequestOnly) {
  request(WindowGeometryQueue::kStripHeight, "85 high", true);
  request(WindowGeometryQueue::kLargeWindow, "large");
  finish("85 high");
  finish("large");
  EXPECT_EQ(outcomes, (std::vector<std::string>{"85 high failed: the window is gone", "large done"}));
  EXPECT_TRUE(queue->idle());
}

}  // namespace
}  // namespace zovra::app
