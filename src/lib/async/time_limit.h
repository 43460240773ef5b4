#pragma once

#include <chrono>
#include <exception>
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include "async/completion.h"
#include "async/scheduler.h"

namespace zovra::async {

// The result of `task`, or none when `limit` passes first; the task's failure within the limit
// is rethrown. A task still running at the limit runs on to its end, and what it ends with is
// dropped: it must own what it uses.
template <typename T>
QCoro::Task<std::optional<T>> withinTimeLimit(QCoro::Task<T> task, std::chrono::milliseconds limit) {
  struct Outcome {
    std::optional<T> value;
    std::exception_ptr error;
    std::shared_ptr<Completion> ended = Completion::create();
  };
  auto outcome = std::make_shared<Outcome>();
  // Started now, awaited by nobody: its frame keeps the outcome until it ends.
  [](QCoro::Task<T> running, std::shared_ptr<Outcome> into) -> QCoro::Task<void> {
    try {
      into->value.emplace(co_await std::move(running));
    } catch (...) {
      into->error = std::current_exception();
    }
    into->ended->complete();
  }(std::move(task), outcome);
  const Timer timer = scheduler().callAfter(limit, [ended = outcome->ended] { ended->complete(); });
  co_await outcome->ended->wait();
  if (outcome->error) std::rethrow_exception(outcome->error);
  co_return std::move(outcome->value);
}

}  // namespace zovra::async
