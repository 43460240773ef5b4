#pragma once

#include <QCoro/QCoroTask>

#include "app/app_runner.h"
#include "engine/ui_engine.h"

namespace zovra::app {

// What start-up takes from this process: the configuration beside the executable (throws
// AppConfigError when it cannot be read or lacks a backend option), the version text the host
// carries, whether this copy is portable, the device preferences store in the per-user data
// folder, the self-update and the application's exit.
StartUpContext processStartUpContext(ui::UiEngine& engine);

// The application's entry, run once on the loop: keeps the console's lines in the log file,
// installs the two last-resort error handlers, reads the update feed, starts the error
// reporter with the DSN it names (or the configured one) and runs appRunner.
QCoro::Task<void> main(ui::UiEngine& engine);

}  // namespace zovra::app
