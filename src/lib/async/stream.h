#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <list>
#include <memory>
#include <utility>

#include "async/loop.h"
#include "async/subscription.h"

namespace zovra::async {

// The producer's end of one subscription. `add` and `addError` may be called from any
// thread; the listener receives the events on the loop, in order, until it cancels.
template <typename T>
class StreamSink {
 public:
  using EventHandler = std::function<void(const T&)>;
  using ErrorHandler = std::function<void(std::exception_ptr)>;

  StreamSink(EventHandler onEvent, ErrorHandler onError)
      : _channel(std::make_shared<Channel>(std::move(onEvent), std::move(onError))) {}

  void add(T value) const {
    postToLoop([channel = _channel, value = std::move(value)] {
      if (channel->open) channel->onEvent(value);
    });
  }

  void addError(std::exception_ptr error) const {
    postToLoop([channel = _channel, error] {
      if (channel->open && channel->onError) channel->onError(error);
    });
  }

  bool open() const { return _channel->open; }
  void close() const { _channel->open = false; }

 private:
  struct Channel {
    Channel(EventHandler event, ErrorHandler error) : onEvent(std::move(event)), onError(std::move(error)) {}
    std::atomic<bool> open{true};
    EventHandler onEvent;
    ErrorHandler onError;
  };
  std::shared_ptr<Channel> _channel;
};

// A source of events over time (authentication state, live documents, hot-key presses,
// recorder chunks, window events). Each subscription runs the producer once with its own
// sink; the producer returns what tears its side down when the subscription is cancelled.
template <typename T>
class Stream {
 public:
  using EventHandler = typename StreamSink<T>::EventHandler;
  using ErrorHandler = typename StreamSink<T>::ErrorHandler;
  using Producer = std::function<std::function<void()>(const StreamSink<T>&)>;

  Stream() = default;
  explicit Stream(Producer producer) : _producer(std::move(producer)) {}

  [[nodiscard]] Subscription subscribe(EventHandler onEvent, ErrorHandler onError = {}) const {
    StreamSink<T> sink(std::move(onEvent), std::move(onError));
    std::function<void()> teardown = _producer ? _producer(sink) : std::function<void()>{};
    return Subscription([sink, teardown = std::move(teardown)] {
      sink.close();
      if (teardown) teardown();
    });
  }

  template <typename F>
  auto map(F transform) const -> Stream<std::invoke_result_t<F, const T&>> {
    using U = std::invoke_result_t<F, const T&>;
    return Stream<U>([source = *this, transform](const StreamSink<U>& sink) -> std::function<void()> {
      auto subscription = std::make_shared<Subscription>(source.subscribe(
          [sink, transform](const T& value) { sink.add(transform(value)); },
          [sink](std::exception_ptr error) { sink.addError(error); }));
      return [subscription] { subscription->cancel(); };
    });
  }

 private:
  Producer _producer;
};

// A broadcast source owned by one producer on the loop: every event goes to every listener
// subscribed at that moment. The hooks run when the first listener arrives and when the
// last one leaves, so a producer can start and stop its underlying work on demand.
template <typename T>
class StreamController {
 public:
  explicit StreamController(std::function<void()> onFirstListener = {}, std::function<void()> onLastListenerGone = {})
      : _state(std::make_shared<State>()) {
    _state->onFirstListener = std::move(onFirstListener);
    _state->onLastListenerGone = std::move(onLastListenerGone);
  }

  Stream<T> stream() const {
    std::weak_ptr<State> weak = _state;
    return Stream<T>([weak](const StreamSink<T>& sink) -> std::function<void()> {
      auto state = weak.lock();
      if (!state) return {};
      auto position = state->sinks.insert(state->sinks.end(), sink);
      if (state->sinks.size() == 1 && state->onFirstListener) state->onFirstListener();
      return [weak, position] {
        auto state = weak.lock();
        if (!state) return;
        state->sinks.erase(position);
        if (state->sinks.empty() && state->onLastListenerGone) state->onLastListenerGone();
      };
    });
  }

  void add(const T& value) const {
    for (const auto& sink : _state->sinks) sink.add(value);
  }

  void addError(std::exception_ptr error) const {
    for (const auto& sink : _state->sinks) sink.addError(error);
  }

  bool hasListeners() const { return !_state->sinks.empty(); }

 private:
  struct State {
    std::list<StreamSink<T>> sinks;
    std::function<void()> onFirstListener;
    std::function<void()> onLastListenerGone;
  };
  std::shared_ptr<State> _state;
};

}  // namespace zovra::async
