#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

#include <QThreadPool>

#include "async/loop.h"

namespace zovra::async {

// Runs `work` on a thread of Qt's global pool and resumes the awaiting coroutine on the loop
// with its result (or its exception). For pure computations on values the work owns (audio
// encoding): the work must not touch the loop's objects.
template <typename T>
class WorkerAwaiter {
 public:
  explicit WorkerAwaiter(std::function<T()> work) : _state(std::make_shared<State>()) { _state->work = std::move(work); }

  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> waiting) {
    QThreadPool::globalInstance()->start([state = _state, waiting] {
      try {
        state->result.emplace(state->work());
      } catch (...) {
        state->error = std::current_exception();
      }
      postToLoop([waiting] { waiting.resume(); });
    });
  }
  T await_resume() {
    if (_state->error) std::rethrow_exception(_state->error);
    return std::move(*_state->result);
  }

 private:
  struct State {
    std::function<T()> work;
    std::optional<T> result;
    std::exception_ptr error;
  };
  std::shared_ptr<State> _state;
};

template <typename F>
WorkerAwaiter<std::invoke_result_t<F>> runOnWorker(F work) {
  return WorkerAwaiter<std::invoke_result_t<F>>(std::function<std::invoke_result_t<F>()>(std::move(work)));
}

}  // namespace zovra::async
