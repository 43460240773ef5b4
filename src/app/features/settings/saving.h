#pragma once

#include <memory>
#include <string>

#include <QCoro/QCoroTask>

#include "state/container.h"

namespace zovra::app {

// Awaits `write` (a preference setter) and shows "Could not save: " and its failure in the
// snackbar when it fails, so that a failed save reaches the user and never a handler that
// restarts the application. Printed too when no message area is bound.
QCoro::Task<void> saving(std::shared_ptr<state::Container> container, QCoro::Task<void> write);

// As saving; gives whether the write succeeded.
QCoro::Task<bool> saved(std::shared_ptr<state::Container> container, QCoro::Task<void> write);

// Prints `message` and shows it in the snackbar (only prints when no message area is bound).
// Never throws.
void showProblem(const std::shared_ptr<state::Container>& container, const std::string& message);

}  // namespace zovra::app
