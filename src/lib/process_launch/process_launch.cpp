#include "process_launch/process_launch.h"

#include <QProcess>

namespace zovra::process_launch {

// QProcess starts the program itself (fork and exec on Linux, CreateProcess with each argument
// quoted on Windows) and never through a shell.
bool startDetachedProcess(const QString& program, const QStringList& arguments, const QString& workingDirectory) {
  return QProcess::startDetached(program, arguments, workingDirectory);
}

bool startDetachedProcessWithEnvironment(const QString& program, const QStringList& arguments,
                                         const QString& workingDirectory, const QProcessEnvironment& environment) {
  QProcess process;
  process.setProgram(program);
  process.setArguments(arguments);
  process.setWorkingDirectory(workingDirectory);
  process.setProcessEnvironment(environment);
  return process.startDetached();
}

}  // namespace zovra::process_launch
