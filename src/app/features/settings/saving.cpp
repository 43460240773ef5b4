#include "app/features/settings/saving.h"

#include "app/providers/snackbar_message_provider.h"
#include "async/detached.h"
#include "console/console.h"

namespace zovra::app {

QCoro::Task<void> saving(std::shared_ptr<state::Container> container, QCoro::Task<void> write) {
  std::exception_ptr failure;
  try {
    co_await std::move(write);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) co_return;
  const std::string message = "Could not save: " + async::errorText(failure);
  console::printLine(message);
  try {
    container->read(snackbarMessageProvider)->setMessage(message);
  } catch (const std::exception&) {
    // No message area: the console line is all there is.
  }
}

}  // namespace zovra::app
