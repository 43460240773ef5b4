#pragma once

#include <functional>

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include "plugins/relaunch/relaunch_plugin.h"

namespace zovra::plugins {

// Starts the executable again with QProcess (fork and exec, no shell) and then leaves the loop.
class LinuxRelaunch final : public RelaunchPlugin {
 public:
  struct Context {
    QString program;
    QStringList arguments;
    QString workingDirectory;
    QProcessEnvironment environment;  // what the new copy inherits
    // True when the program was started.
    std::function<bool(const QString& program, const QStringList& arguments, const QString& workingDirectory,
                       const QProcessEnvironment& environment)>
        launch;
    std::function<void()> quit;
  };

  explicit LinuxRelaunch(Context context) : _context(std::move(context)) {}

  QCoro::Task<void> relaunch(RelaunchEnvironment environment) override;

 private:
  Context _context;
};

}  // namespace zovra::plugins
