/*
 * Restarts the application on Linux. relaunch builds the child environment from the inherited one
 * plus the caller's variables, starts the program detached through the context's launch function,
 * and posts the quit function for a later turn. Registration fills the context from the running
 * process.
 */
#include "plugins/relaunch/linux/linux_relaunch.h"

#include <memory>

#include <QCoreApplication>
#include <QDir>

#include "async/loop.h"
#include "engine/plugin_registrar.h"
#include "engine/ui_engine.h"
#include "plugins/relaunch/relaunch_registration.h"
#include "process_launch/process_launch.h"

namespace zovra::plugins {

QCoro::Task<void> LinuxRelaunch::relaunch(RelaunchEnvironment environment) {
  co_await async::nextTurn();
  QProcessEnvironment childEnvironment = _context.environment;
  for (const auto& [name, value] : environment) {
    // insert replaces an inherited variable of the same name, so a caller can override a variable
    // as well as add one.
    childEnvironment.insert(QString::fromStdString(name), QString::fromStdString(value));
  }
  // On failure nothing is posted, so this copy keeps running.
  if (!_context.launch(_context.program, _context.arguments, _context.workingDirectory, childEnvironment)) {
    throw RelaunchError("The application could not be started again from " + _context.program.toStdString());
  }
  // The caller resumes first; the loop ends on the turn after.
  async::postToLoop(_context.quit);
}

void registerRelaunchPlugin(ui::PluginRegistrar& registrar) {
  QStringList arguments;
  // The new copy receives the engine's entry arguments, passed as a list.
  for (const std::string& argument : registrar.engine().entryArguments()) arguments << QString::fromStdString(argument);
  LinuxRelaunch::Context context{
      QCoreApplication::applicationFilePath(),
      arguments,
      QDir::currentPath(),
      QProcessEnvironment::systemEnvironment(),
      process_launch::startDetachedProcessWithEnvironment,
      // Not quit(): that first asks every window to close, which a window that prevents closing
      // refuses.
      [] { QCoreApplication::exit(0); }};
  registrar.bind<RelaunchPlugin>(std::make_shared<LinuxRelaunch>(std::move(context)));
}

}  // namespace zovra::plugins
