#include "app/services/update/process_launch.h"

#include <QProcess>

namespace zovra::app {

// QProcess starts the program itself (fork and exec on Linux, CreateProcess with each argument
// quoted on Windows) and never through a shell.
bool startDetachedProcess(const QString& program, const QStringList& arguments, const QString& workingDirectory) {
  return QProcess::startDetached(program, arguments, workingDirectory);
}

}  // namespace zovra::app
