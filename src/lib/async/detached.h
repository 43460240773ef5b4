#pragma once

#include <exception>
#include <functional>
#include <string>

#include <QCoro/QCoroTask>

namespace zovra::async {

using UnhandledErrorHandler = std::function<void(std::exception_ptr)>;

// The last-resort owner of errors that escape tasks nobody awaits. The application installs
// its handler at start; until then such errors are printed.
void setUnhandledErrorHandler(UnhandledErrorHandler handler);
void reportUnhandledError(std::exception_ptr error);

// The failure's own text ("unknown error" for what is not a std::exception).
std::string describeError(std::exception_ptr error);

// Starts a task that nobody awaits; an exception escaping it goes to the unhandled-error handler.
void startDetached(QCoro::Task<void> task);

template <typename T>
void startDetached(QCoro::Task<T> task) {
  startDetached([](QCoro::Task<T> inner) -> QCoro::Task<void> { co_await std::move(inner); }(std::move(task)));
}

}  // namespace zovra::async
