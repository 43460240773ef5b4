/*
 * Hands each message to the bound sink as a three-second SnackMessage and turns every exception
 * into a console line, so callers never see a failure.
 */
#include "app/services/snackbar_messenger.h"

#include <chrono>
#include <stdexcept>

#include "console/console.h"

namespace zovra::app {

using namespace std::chrono_literals;

void SnackbarMessenger::setMessage(const std::string& message) {
  try {
    MessageSink* area = _area.get();
    // A null sink goes through the same catch as a failing showMessage.
    if (!area) throw std::runtime_error("The message area no longer exists");
    area->showMessage(SnackMessage{message, 3s});
  } catch (const std::exception& error) {
    console::printLine(error.what());
  } catch (...) {
    console::printLine("Unknown error");
  }
}

}  // namespace zovra::app
