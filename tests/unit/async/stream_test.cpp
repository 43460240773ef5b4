/*
 * Checks async streams: events from a controller or a sink reach subscribers on a later turn of
 * the loop, in order, on the loop's thread. A Subscription stops delivery when cancelled or
 * destroyed, the controller's hooks track the first and last listener, and map() builds a derived
 * stream that cancels its source along with itself.
 */
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <gtest/gtest.h>

#include "async/stream.h"

namespace zovra::async {
namespace {

void drainLoop() { runPendingWork(); }

// Delivery is deferred, so a listener never runs inside add() and the producer's state is settled
// before any event arrives.
TEST(Stream, DeliversOnALaterTurnInOrder) {
  StreamController<int> controller;
  std::vector<int> received;
  Subscription subscription = controller.stream().subscribe([&](const int& value) { received.push_back(value); });
  controller.add(1);
  controller.add(2);
  EXPECT_TRUE(received.empty()) << "an event must never arrive inside the producer's call";
  drainLoop();
  EXPECT_EQ(received, (std::vector<int>{1, 2}));
}

TEST(Stream, CancelStopsEventsAlreadyQueued) {
  StreamController<int> controller;
  std::vector<int> received;
  Subscription subscription = controller.stream().subscribe([&](const int& value) { received.push_back(value); });
  controller.add(1);
  // Cancelling also drops the event that was already queued, not just later ones.
  subscription.cancel();
  controller.add(2);
  drainLoop();
  EXPECT_TRUE(received.empty());
  // A cancelled subscription no longer counts as a listener.
  EXPECT_FALSE(controller.hasListeners());
}

TEST(Stream, ErrorsReachTheErrorHandlerWithoutEndingTheStream) {
  StreamController<int> controller;
  std::vector<int> received;
  int errors = 0;
  Subscription subscription = controller.stream().subscribe([&](const int& value) { received.push_back(value); },
                                                            [&](std::exception_ptr) { ++errors; });
  // The error goes to the second callback, and the stream keeps delivering the value that follows.
  controller.addError(std::make_exception_ptr(std::runtime_error("x")));
  controller.add(3);
  drainLoop();
  EXPECT_EQ(errors, 1);
  EXPECT_EQ(received, std::vector<int>{3});
}

TEST(Stream, ControllerHooksFollowTheFirstAndLastListener) {
  int started = 0;
  int stopped = 0;
  // The first hook runs when the first listener subscribes, the second when the last one leaves.
  StreamController<int> controller([&] { ++started; }, [&] { ++stopped; });
  {
    Subscription a = controller.stream().subscribe([](const int&) {});
    Subscription b = controller.stream().subscribe([](const int&) {});
    // The second subscription does not run the start hook again.
    EXPECT_EQ(started, 1);
  }
  // Both subscriptions end with the block, and the stop hook runs once, for the last.
  EXPECT_EQ(stopped, 1);
}

TEST(Stream, EventsFromAWorkerThreadArriveOnTheLoop) {
  const auto loopThread = std::this_thread::get_id();
  std::vector<int> received;
  bool onLoop = true;
  // The producer function gets a sink and returns a cancel action, empty here.
  Stream<int> stream([](const StreamSink<int>& sink) -> std::function<void()> {
    // All 100 adds run on a worker thread that is joined before the producer returns, so every
    // event is queued before the loop drains.
    std::thread([sink] {
      for (int i = 0; i < 100; ++i) sink.add(i);
    }).join();
    return {};
  });
  Subscription subscription = stream.subscribe([&](const int& value) {
    // Any delivery off the loop's thread turns onLoop false for good.
    onLoop = onLoop && std::this_thread::get_id() == loopThread;
    received.push_back(value);
  });
  drainLoop();
  ASSERT_EQ(received.size(), 100u);
  EXPECT_TRUE(onLoop);
  // Sorted values show that the cross-thread queue kept the order of the adds.
  EXPECT_TRUE(std::is_sorted(received.begin(), received.end()));
}

TEST(Stream, MapTransformsAndCancelsTheSource) {
  StreamController<int> controller;
  std::vector<std::string> received;
  {
    // The mapped stream's subscription is the only one, so its lifetime decides the source's
    // listener.
    Subscription subscription = controller.stream()
                                    .map([](const int& value) { return std::to_string(value * 2); })
                                    .subscribe([&](const std::string& value) { received.push_back(value); });
    controller.add(21);
    drainLoop();
  }
  // 21 is doubled to 42 and turned into text by map.
  EXPECT_EQ(received, std::vector<std::string>{"42"});
  // Destroying the mapped subscription also cancelled its subscription to the controller.
  EXPECT_FALSE(controller.hasListeners());
}

}  // namespace
}  // namespace zovra::async
