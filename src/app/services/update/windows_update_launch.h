#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace zovra::app {

// How a portable copy on Windows hands its update to the apply script: PowerShell started
// directly (no command interpreter in between), each value one argument.
struct WindowsUpdateLaunch {
  QString program;
  QStringList arguments;
  QString workingDirectory;

  bool operator==(const WindowsUpdateLaunch&) const = default;
};

// Windows PowerShell by its full path under the system folder, so that no powershell.exe in
// the application's or the current folder is started in its place.
QString windowsPowerShellPath(const QProcessEnvironment& environment);

// Paths are given with either separator and are passed on with backslashes. The script puts
// the archive in place only while its SHA-256 is `sha256` (hex) and its executable holds
// `version`.
WindowsUpdateLaunch windowsUpdateLaunch(const QString& powerShell, const QString& scriptPath,
                                        const QString& applicationFolder, const QString& archivePath,
                                        const QString& executableName, long processId, const QString& version,
                                        const QString& sha256);

}  // namespace zovra::app
