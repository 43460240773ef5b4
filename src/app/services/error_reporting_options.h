#pragma once

#include <optional>
#include <string>

#include <QString>

#include "app/services/app_config.h"
#include "error_reporting/error_reporter.h"

namespace zovra::app {

// The error-reporting client's options at start: the DSN the update feed named (an empty one
// included: it turns reports off) or else the configuration's built-in one; no performance
// tracing; the default personal information attached; module paths in stack frames; the
// client's own diagnostics off; the before-send hook that prints the captured error; the native
// crash handler writing to `crashFolder`.
error_reporting::ErrorReportingOptions errorReportingOptions(const std::optional<std::string>& feedDsn,
                                                             const AppConfig& config, std::string release,
                                                             const QString& crashFolder);

}  // namespace zovra::app
