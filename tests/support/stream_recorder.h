#pragma once

#include <chrono>
#include <exception>
#include <vector>

#include <QTest>

#include "async/stream.h"

namespace zovra::testing {

// Subscribes to a stream and keeps what it delivers, for tests that spin the loop until
// enough has arrived. Stays where it was made: the subscription refers to it.
template <typename T>
class StreamRecorder {
 public:
  explicit StreamRecorder(const async::Stream<T>& stream)
      : _subscription(stream.subscribe([this](const T& value) { events.push_back(value); },
                                       [this](std::exception_ptr error) { errors.push_back(error); })) {}
  StreamRecorder(const StreamRecorder&) = delete;
  StreamRecorder& operator=(const StreamRecorder&) = delete;

  // Spins the loop until `count` events have arrived in all; false when they do not in time.
  bool waitForEvents(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    return QTest::qWaitFor([&] { return events.size() >= count; }, static_cast<int>(timeout.count()));
  }
  bool waitForErrors(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    return QTest::qWaitFor([&] { return errors.size() >= count; }, static_cast<int>(timeout.count()));
  }
  void cancel() { _subscription.cancel(); }

  std::vector<T> events;
  std::vector<std::exception_ptr> errors;

 private:
  async::Subscription _subscription;
};

}  // namespace zovra::testing
