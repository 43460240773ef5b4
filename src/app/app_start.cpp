#include "app/app_start.h"

#include <QCoreApplication>
#include <QStringList>

#include "app/last_resort_handlers.h"
#include "app/services/error_reporting_options.h"
#include "app/services/preferences_store.h"
#include "app/services/update/portable_detector.h"
#include "app/services/update/portable_update_service.h"
#include "app/services/update/update_feed.h"
#include "app/services/user_data_folder.h"
#include "app/widgets/icons.h"
#include "async/detached.h"
#include "console/console.h"
#include "console/rotating_log_file.h"
#include "error_reporting/error_reporter.h"

namespace zovra::app {

StartUpContext processStartUpContext(ui::UiEngine& engine) {
  StartUpContext context;
  context.engine = &engine;
  const QString configPath = defaultAppConfigPath();
  context.config = loadAppConfig(configPath);
  requireBackendOptions(context.config, configPath);
  context.version = QCoreApplication::applicationVersion().toStdString();
  context.detector = PortableDetector::system();
  context.openPreferences = [] { return PreferencesStore::openDefault(); };
  QStringList arguments;
  for (const auto& argument : engine.entryArguments()) arguments << QString::fromStdString(argument);
  context.portableUpdates = [arguments] {
    return std::make_shared<PortableUpdateService>(PortableUpdateService::systemContext(arguments));
  };
  context.exitProcess = [](int exitCode) { QCoreApplication::exit(exitCode); };
  ui::UiEngine* running = &engine;
  context.showRootView = [running](std::unique_ptr<QWidget> root) { running->setRootView(std::move(root)); };
  return context;
}

QCoro::Task<void> main(ui::UiEngine& engine) {
  // Both live for the rest of the process.
  static const console::SinkRegistration logFile = console::attachRotatingLogFile({logFolder().toStdString()});
  static const std::shared_ptr<LastResortHandlers> handlers =
      std::make_shared<LastResortHandlers>(engine, RestartBudget::fromEnvironment());
  handlers->install();
  registerIconFont();

  StartUpContext context;
  try {
    context = processStartUpContext(engine);
  } catch (const AppConfigError& error) {
    // Its message names the file, the entry or the variable already.
    console::printLine(error.what());
    showStartError(engine, error.what());
    co_return;
  } catch (...) {
    const std::string reason = "The configuration cannot be used: " + async::errorText(std::current_exception());
    console::printLine(reason);
    showStartError(engine, reason);
    co_return;
  }
  context.onRootContainer = [](const std::shared_ptr<state::Container>& root) { handlers->watchConsultation(root); };

  // Each task is bound before it is awaited: no argument temporary inside a co_await. The feed's
  // fetch and the connectivity check do not depend on each other: both start now, and each is
  // awaited where start-up needs its answer.
  auto fetch = fetchDsnAndLatestVersion(updateFeedSettings(context.config), context.detector);
  context.connections = engine.plugin<plugins::NetworkStatusPlugin>()->checkConnectivity();
  const FeedResult feed = co_await std::move(fetch);
  error_reporting::startErrorReporting(
      errorReportingOptions(feed.dsn, context.config, "zovra@" + context.version, crashFolder()));
  auto run = appRunner(std::move(context), feed);
  co_await std::move(run);
}

}  // namespace zovra::app
