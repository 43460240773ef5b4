/*
 * Routes exceptions from tasks nobody awaits to one process-wide handler: startDetached wraps each
 * task in a coroutine that catches whatever escapes and passes it to reportUnhandledError, which
 * calls the installed handler or, with none set, prints the error's text.
 */
#include "async/detached.h"

#include <utility>

#include "console/console.h"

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

void setUnhandledErrorHandler(UnhandledErrorHandler handler) { handlerSlot() = std::move(handler); }

void reportUnhandledError(std::exception_ptr error) {
  if (const auto& handler = handlerSlot()) {
    handler(error);
  } else {
    console::printLine("Unhandled asynchronous error: " + errorText(error));
  }
}

// Rethrows the pointer to recover the text: what() for a std::exception, a fixed phrase for
// anything else.
std::string errorText(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

// The returned task is dropped at once: QCoro keeps the frame alive until it finishes.
void startDetached(QCoro::Task<void> task) { own(std::move(task)); }

}  // namespace zovra::async
