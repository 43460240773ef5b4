/*
 * Builds the error-reporting client's options from the update feed's DSN, the app configuration,
 * the release name and the crash folder.
 */
#include "app/services/error_reporting_options.h"

namespace zovra::app {

error_reporting::ErrorReportingOptions errorReportingOptions(const std::optional<std::string>& feedDsn,
                                                             const AppConfig& config, std::string release,
                                                             const QString& crashFolder) {
  error_reporting::ErrorReportingOptions options;
  // A present feed DSN wins even when it is empty; only an absent one falls back to
  // config.errorReporting.dsn.
  options.dsn = feedDsn ? *feedDsn : config.errorReporting.dsn;
  options.tracesSampleRate = 0.0;
  options.sendDefaultPii = true;
  options.modulePathsInFrames = true;
  options.debug = false;
  options.beforeSend = error_reporting::printCapturedError;
  options.release = std::move(release);
  // The crash handler takes a std::string path, so the Qt folder name is converted here, as UTF-8.
  options.crashFolder = crashFolder.toStdString();
  return options;
}

}  // namespace zovra::app
