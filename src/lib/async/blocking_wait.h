#pragma once

#include <chrono>
#include <exception>
#include <optional>
#include <type_traits>
#include <stdexcept>

#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QTimer>

namespace zovra::async {

// Runs the loop until `task` completes and returns its result or rethrows its exception.
// For tests and tools: QCoro's own waitFor never returns when the task throws.
template <typename T>
T blockingWait(QCoro::Task<T> task, std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
  QEventLoop loop;
  bool done = false;
  std::exception_ptr error;
  std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
  auto runner = [&]() -> QCoro::Task<void> {
    try {
      if constexpr (std::is_void_v<T>) {
        co_await task;
        result.emplace(true);
      } else {
        result.emplace(co_await task);
      }
    } catch (...) {
      error = std::current_exception();
    }
    done = true;
    loop.quit();
  };
  auto running = runner();
  if (!done) {
    QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
    loop.exec();
  }
  if (!done) throw std::runtime_error("blockingWait: the task did not complete in time");
  if (error) std::rethrow_exception(error);
  if constexpr (!std::is_void_v<T>) return std::move(*result);
}

}  // namespace zovra::async
