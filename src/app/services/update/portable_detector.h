#pragma once

#include <memory>

#include <QProcessEnvironment>
#include <QString>

#include "app/services/update/update_file_system.h"

namespace zovra::app {

// Whether this copy of the application is portable (runs from a folder of the user's choosing
// and updates itself) or installed (updated by its installer or package manager), where it
// lives, and whether that folder can take an update.
class PortableDetector {
 public:
  enum class Platform { linux, windows };

  struct Context {
    Platform platform;
    // The running executable's path; resolved before it is judged.
    QString executablePath;
    QProcessEnvironment environment;
    std::shared_ptr<UpdateFileSystem> fileSystem;
  };

  explicit PortableDetector(Context context);

  // This process: its executable, its environment, the real disk.
  static std::shared_ptr<const PortableDetector> system();

  // Never throws: any error is printed and counts as installed.
  bool isPortable() const;
  // The folder holding the running executable (resolved path).
  QString getAppDirectory() const;
  // The last segment of the executable's path.
  QString executableName() const;
  // A test file can be written into and removed from the application folder (and, on Linux,
  // from its parent, where the folders are swapped). Never throws: errors print and count as false.
  bool isAppDirectoryWritable() const;

  Platform platform() const { return _context.platform; }
  const std::shared_ptr<UpdateFileSystem>& fileSystem() const { return _context.fileSystem; }

  // Installed on Windows: the executable lies inside the user's local application data or a
  // program-files folder named by the environment (whole folders, ignoring case).
  static bool isInstalledWindowsPath(const QString& executablePath, const QProcessEnvironment& environment);
  // Installed on Linux: the resolved executable lies under /usr/ or /opt/, or inside a build
  // tree (a folder above it holds CMakeCache.txt), so that a development run never replaces its build.
  static bool isInstalledLinuxPath(const QString& resolvedExecutablePath);

 private:
  QString resolvedExecutablePath() const;
  bool canWriteInto(const QString& folder) const;

  Context _context;
};

}  // namespace zovra::app
