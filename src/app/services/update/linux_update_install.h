#pragma once

#include <memory>
#include <string>

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include "process_launch/process_launch.h"
#include "app/services/update/update_file_system.h"

namespace zovra::app {

struct LinuxUpdateJob {
  QString applicationFolder;  // resolved
  QString executableName;
  QString archivePath;        // verified
  std::string version;        // the one the feed promised
  QStringList arguments;      // for the new version
  long processId = 0;
};

// Puts a verified package in place of the application folder and starts the new executable.
// The package is unpacked into a staging folder beside the application folder; it must hold
// the executable, and beside it a file "VERSION" with the version promised. The files of
// the current folder that the package lacks (its log, anything the user added) are carried
// over, so the result is what copying the package over the folder would give. The folders are
// then swapped by renaming, the old one kept until the new executable has started and put
// back when anything fails. Throws PortableUpdateException, with the current version still in
// place and the archive kept; completes once the new version has started.
QCoro::Task<void> installUpdateOnLinux(LinuxUpdateJob job, std::shared_ptr<UpdateFileSystem> fileSystem,
                                       process_launch::ProcessLauncher launch);

}  // namespace zovra::app
