#pragma once

#include <memory>

#include <QCoro/QCoroTask>

#include "state/container.h"

namespace zovra::app {

// Awaits `write` (a preference setter) and shows "Could not save: " and its failure in the
// snackbar when it fails, so that a failed save reaches the user and never a handler that
// restarts the application. Printed too when no message area is bound.
QCoro::Task<void> saving(std::shared_ptr<state::Container> container, QCoro::Task<void> write);

}  // namespace zovra::app
