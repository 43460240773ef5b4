#include "engine/view_errors.h"

#include <utility>

#include "async/detached.h"
#include "console/console.h"

namespace zovra::ui {
namespace {

ViewErrorHandler& handlerSlot() {
  static ViewErrorHandler handler;
  return handler;
}

}  // namespace

void setViewErrorHandler(ViewErrorHandler handler) { handlerSlot() = std::move(handler); }

void reportViewError(std::exception_ptr error) {
  // A handler that fails itself must not throw into the event loop either.
  try {
    if (const auto& handler = handlerSlot()) {
      handler(error);
      return;
    }
  } catch (...) {
    console::printLine("The view error handler failed: " + async::errorText(std::current_exception()));
  }
  console::printLine("Error in a view: " + async::errorText(error));
}

}  // namespace zovra::ui
