/*
 * Builds the command that starts the PowerShell apply script on Windows. PowerShell is located
 * under SystemRoot, paths are turned to backslashes, and the result is a program, an argument list
 * and a working folder for a direct process start.
 */
#include "app/services/update/windows_update_launch.h"

namespace zovra::app {
namespace {

QString withBackslashes(QString path) { return path.replace(u'/', u'\\'); }

QString folderOf(const QString& path) {
  const QString normal = withBackslashes(path);
  // Everything before the last backslash: "C:/a/b/s.ps1" gives "C:\a\b". With no separator,
  // left(-1) returns the whole text.
  return normal.left(normal.lastIndexOf(u'\\'));
}

}  // namespace

QString windowsPowerShellPath(const QProcessEnvironment& environment) {
  QString systemRoot = environment.value(QStringLiteral("SystemRoot"));
  // Without SystemRoot in the environment, the usual system folder is assumed.
  if (systemRoot.isEmpty()) systemRoot = QStringLiteral("C:\\Windows");
  return withBackslashes(systemRoot) + QStringLiteral("\\System32\\WindowsPowerShell\\v1.0\\powershell.exe");
}

WindowsUpdateLaunch windowsUpdateLaunch(const QString& powerShell, const QString& scriptPath,
                                        const QString& applicationFolder, const QString& archivePath,
                                        const QString& executableName, long processId, const QString& version,
                                        const QString& sha256) {
  // Each flag and its value are separate arguments, so spaces in paths need no quoting;
  // executableName, version and sha256 pass through unchanged.
  return WindowsUpdateLaunch{
      powerShell,
      {QStringLiteral("-NoProfile"), QStringLiteral("-ExecutionPolicy"), QStringLiteral("Bypass"),
       QStringLiteral("-WindowStyle"), QStringLiteral("Hidden"), QStringLiteral("-File"), withBackslashes(scriptPath),
       QStringLiteral("-TargetDir"), withBackslashes(applicationFolder), QStringLiteral("-ZipPath"),
       withBackslashes(archivePath), QStringLiteral("-ExeName"), executableName, QStringLiteral("-AppPid"),
       QString::number(processId), QStringLiteral("-ExpectedVersion"), version, QStringLiteral("-Sha256"), sha256},
      folderOf(scriptPath)};
}

}  // namespace zovra::app
