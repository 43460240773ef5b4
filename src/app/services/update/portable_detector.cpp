/*
 * Decides whether the running copy is portable or installed, finds its folder and executable name,
 * and probes whether that folder can take an update. Each answer starts from
 * resolvedExecutablePath, which canonicalizes the context's path before the static per-platform
 * tests judge it. isPortable and isAppDirectoryWritable catch errors, print them and return false,
 * while getAppDirectory lets the missing-executable error through. The write probe goes through
 * the context's file system rather than straight to the disk.
 */
#include "app/services/update/portable_detector.h"

#include <exception>
#include <string>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "async/scheduler.h"
#include "console/console.h"

namespace zovra::app {
namespace {

// A Windows path in one form: forward slashes, lower case, no trailing slash.
QString windowsComparable(QString path) {
  // Example: "C:\Program Files\" becomes "c:/program files", so that differently written forms of
  // one folder compare equal.
  path.replace(u'\\', u'/');
  path = path.toLower();
  while (path.endsWith(u'/')) path.chop(1);
  return path;
}

// Fixed at compile time; system() hands it to the detector.
PortableDetector::Platform thisPlatform() {
#ifdef Q_OS_WIN
  return PortableDetector::Platform::windows;
#else
  return PortableDetector::Platform::linux;
#endif
}

std::string describe(const std::exception& error) { return error.what(); }

}  // namespace

PortableDetector::PortableDetector(Context context) : _context(std::move(context)) {}

std::shared_ptr<const PortableDetector> PortableDetector::system() {
  return std::make_shared<const PortableDetector>(Context{thisPlatform(), QCoreApplication::applicationFilePath(),
                                                          QProcessEnvironment::systemEnvironment(),
                                                          UpdateFileSystem::real()});
}

bool PortableDetector::isInstalledWindowsPath(const QString& executablePath, const QProcessEnvironment& environment) {
  const QString executable = windowsComparable(executablePath);
  for (const char* name : {"LOCALAPPDATA", "ProgramFiles", "ProgramFiles(x86)", "ProgramW6432"}) {
    const QString folder = windowsComparable(environment.value(QString::fromLatin1(name)));
    // The appended slash keeps "c:/program files2/app.exe" from matching "c:/program files". An
    // unset variable gives an empty value and is skipped.
    if (!folder.isEmpty() && executable.startsWith(folder + u'/')) return true;
  }
  return false;
}

bool PortableDetector::isInstalledLinuxPath(const QString& resolvedExecutablePath) {
  // This is a plain string test, so the path must already be resolved: a symlink into /usr is
  // judged by its target.
  if (resolvedExecutablePath.startsWith(u"/usr/") || resolvedExecutablePath.startsWith(u"/opt/")) return true;
  QDir folder = QFileInfo(resolvedExecutablePath).dir();
  // Walks up from the executable's folder; cdUp fails at the root, which ends the walk with false.
  while (true) {
    if (folder.exists(QStringLiteral("CMakeCache.txt"))) return true;
    if (!folder.cdUp()) return false;
  }
}

QString PortableDetector::resolvedExecutablePath() const {
  // canonicalFilePath resolves symlinks and returns an empty string when the file does not exist.
  const QString resolved = QFileInfo(_context.executablePath).canonicalFilePath();
  // On Windows an unresolvable path is judged as given; on Linux it throws, which isPortable turns
  // into "installed".
  if (resolved.isEmpty() && _context.platform == Platform::windows) return _context.executablePath;
  if (resolved.isEmpty()) throw std::runtime_error("the executable " + _context.executablePath.toStdString() + " does not exist");
  return resolved;
}

bool PortableDetector::isPortable() const {
  try {
    const QString executable = resolvedExecutablePath();
    return _context.platform == Platform::windows ? !isInstalledWindowsPath(executable, _context.environment)
                                                  : !isInstalledLinuxPath(executable);
  } catch (const std::exception& error) {
    console::printLine("Error checking portable mode: " + describe(error));
    return false;
  }
}

QString PortableDetector::getAppDirectory() const {
  QString executable = resolvedExecutablePath();
  if (_context.platform == Platform::windows) executable.replace(u'\\', u'/');
  // Drops the last segment: "/home/u/app/zovra" gives "/home/u/app".
  QString folder = executable.section(u'/', 0, -2);
  // A root gets its slash back: "/zovra" gives "", which becomes "/", and "C:/zovra.exe" gives
  // "C:", which becomes "C:/".
  if (folder.isEmpty() || folder.endsWith(u':')) folder += u'/';
  return folder;
}

QString PortableDetector::executableName() const {
  // Uses the unresolved path, so a symlinked executable yields the link's name.
  QString path = _context.executablePath;
  path.replace(u'\\', u'/');
  return path.section(u'/', -1);
}

bool PortableDetector::canWriteInto(const QString& folder) const {
  // The millisecond timestamp keeps the probe's name apart from an earlier probe that was left
  // behind.
  const QString probe = folder + QStringLiteral("/.write_test_") +
                        QString::number(async::scheduler().now().toMSecsSinceEpoch()) + QStringLiteral(".tmp");
  try {
    _context.fileSystem->writeFile(probe, QByteArrayLiteral("write_test"));
    // If removal throws, the folder counts as unwritable.
    _context.fileSystem->removeFile(probe);
    return true;
  } catch (const std::exception& error) {
    console::printLine("App directory is not writable: " + describe(error));
    return false;
  }
}

bool PortableDetector::isAppDirectoryWritable() const {
  QString folder;
  try {
    // Throws when the executable no longer exists.
    folder = getAppDirectory();
  } catch (const std::exception& error) {
    console::printLine("App directory is not writable: " + describe(error));
    return false;
  }
  if (!canWriteInto(folder)) return false;
  // On Linux the parent must be writable too, because the folders are swapped there. absolutePath
  // gives that parent: "/home/u/app" gives "/home/u".
  return _context.platform == Platform::windows || canWriteInto(QFileInfo(folder).absolutePath());
}

}  // namespace zovra::app
