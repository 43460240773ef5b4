/*
 * Turns a preference write into one that reports its own failure: saved awaits the write, catches
 * any exception, shows "Could not save: " with the error text through showProblem and reports
 * success as a bool. saving is the same without the result.
 */
#include "app/features/settings/saving.h"

#include "app/services/snackbar_message_provider.h"
#include "async/detached.h"
#include "console/console.h"

namespace zovra::app {

QCoro::Task<void> saving(std::shared_ptr<state::Container> container, QCoro::Task<void> write) {
  QCoro::Task<bool> outcome = saved(std::move(container), std::move(write));
  co_await std::move(outcome);
}

QCoro::Task<bool> saved(std::shared_ptr<state::Container> container, QCoro::Task<void> write) {
  std::exception_ptr failure;
  try {
    co_await std::move(write);
  } catch (...) {
    failure = std::current_exception();
  }
  // The failure is only recorded inside the catch block and is reported after it.
  if (!failure) co_return true;
  showProblem(container, "Could not save: " + async::errorText(failure));
  co_return false;
}

void showProblem(const std::shared_ptr<state::Container>& container, const std::string& message) {
  console::printLine(message);
  try {
    // A read that throws std::exception is swallowed here, leaving only the console line.
    container->read(snackbarMessageProvider)->setMessage(message);
  } catch (const std::exception&) {
    // No message area: the console line is all there is.
  }
}

}  // namespace zovra::app
