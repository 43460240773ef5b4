#include "async/detached.h"

#include <iostream>
#include <utility>

namespace zovra::async {
namespace {

UnhandledErrorHandler& handlerSlot() {
  static UnhandledErrorHandler handler;
  return handler;
}

QCoro::Task<void> own(QCoro::Task<void> task) {
  try {
    co_await std::move(task);
  } catch (...) {
    reportUnhandledError(std::current_exception());
  }
}

}  // namespace

std::string describeError(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

void setUnhandledErrorHandler(UnhandledErrorHandler handler) { handlerSlot() = std::move(handler); }

void reportUnhandledError(std::exception_ptr error) {
  if (const auto& handler = handlerSlot()) {
    handler(error);
  } else {
    std::cerr << "Unhandled asynchronous error: " << describeError(error) << std::endl;
  }
}

// The returned task is dropped at once: QCoro keeps the frame alive until it finishes.
void startDetached(QCoro::Task<void> task) { own(std::move(task)); }

}  // namespace zovra::async
