#pragma once

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <stdexcept>

#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

namespace zovra::async {

// Runs the loop until `task` completes and returns its result or rethrows its exception.
// For tests and tools: QCoro's own waitFor never returns when the task throws.
template <typename T>
T blockingWait(QCoro::Task<T> task, std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
  // Shared with the runner, which lives on when the task ends after the time limit and must
  // then find its outcome still there, not a frame of this call long gone.
  struct Outcome {
    bool done = false;
    std::exception_ptr error;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
    QPointer<QEventLoop> loop;
  };
  auto runner = [](QCoro::Task<T> task, std::shared_ptr<Outcome> outcome) -> QCoro::Task<void> {
    try {
      if constexpr (std::is_void_v<T>) {
        co_await task;
        outcome->result.emplace(true);
      } else {
        outcome->result.emplace(co_await task);
      }
    } catch (...) {
      outcome->error = std::current_exception();
    }
    outcome->done = true;
    if (outcome->loop) outcome->loop->quit();
  };
  QEventLoop loop;
  const auto outcome = std::make_shared<Outcome>();
  outcome->loop = &loop;
  auto running = runner(std::move(task), outcome);
  if (!outcome->done) {
    QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
    loop.exec();
  }
  if (!outcome->done) throw std::runtime_error("blockingWait: the task did not complete in time");
  if (outcome->error) std::rethrow_exception(outcome->error);
  if constexpr (!std::is_void_v<T>) return std::move(*outcome->result);
}

}  // namespace zovra::async
