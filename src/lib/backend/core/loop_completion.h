#pragma once

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace zovra::backend {

// The one crossing from the kit's worker threads (gRPC's) to the application's loop: every
// result, event and status that arrives there reaches the loop through this call.
void deliverToLoop(std::function<void()> action);

// A result produced on any thread and awaited by a coroutine on the loop. The completer may
// be called from any thread, once; the coroutine resumes on a later turn of the loop.
template <typename T>
class LoopCompletion {
 public:
  LoopCompletion() : _state(std::make_shared<State>()) {}

  std::function<void(T)> completer() const {
    return [state = _state](T value) {
      deliverToLoop([state, value = std::move(value)]() mutable {
        state->value.emplace(std::move(value));
        if (auto waiter = std::exchange(state->waiter, {})) waiter.resume();
      });
    };
  }

  bool await_ready() const noexcept { return _state->value.has_value(); }
  void await_suspend(std::coroutine_handle<> waiter) noexcept { _state->waiter = waiter; }
  T await_resume() { return std::move(*_state->value); }

 private:
  struct State {
    std::optional<T> value;
    std::coroutine_handle<> waiter;
  };
  std::shared_ptr<State> _state;
};

}  // namespace zovra::backend
