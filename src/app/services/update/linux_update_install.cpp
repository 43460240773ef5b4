#include "app/services/update/linux_update_install.h"

#include <deque>
#include <exception>
#include <optional>
#include <stdexcept>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "app/services/update/portable_update_exception.h"
#include "app/services/update/semantic_version.h"
#include "app/services/update/update_log.h"
#include "async/loop.h"
#include "self_update/archive_extractor.h"

namespace zovra::app {
namespace {

// Unpacking yields to the loop this often, so that the screen keeps drawing.
constexpr int kEntriesPerTurn = 16;

constexpr QDir::Filters kEverything = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;

// The staging folder lies beside the application folder, on the same file system, so that
// the swap is two renames. It holds the unpacked package and, during the swap, the previous folder.
struct Folders {
  QString parent;
  QString application;
  QString applicationName;
  QString staging;

  QString package() const { return staging + QStringLiteral("/package"); }
  QString previous() const { return staging + QStringLiteral("/previous"); }
};

bool pathExists(const QString& path) {
  const QFileInfo info(path);
  return info.exists() || info.isSymLink();
}

bool isRealFolder(const QFileInfo& info) { return info.isDir() && !info.isSymLink(); }

// Whether `path`, every link on its way followed, is a file inside `folder` (which becomes the
// application folder as it is, so that what lies inside it now lies inside that then).
bool liesInside(const QString& path, const QString& folder) {
  const QString real = QFileInfo(path).canonicalFilePath();
  const QString realFolder = QFileInfo(folder).canonicalFilePath();
  return !real.isEmpty() && !realFolder.isEmpty() && real.startsWith(realFolder + u'/');
}

// The package's own version: the first line of the file "VERSION" beside its executable, which
// must be the version the feed promised, or the update would be offered again at every start.
void refuseAnotherVersion(const QString& payload, const std::string& promised) {
  const QString path = payload + QStringLiteral("/VERSION");
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    throw std::runtime_error("the package holds no VERSION file beside its executable");
  }
  const std::string held = QString::fromUtf8(file.read(256)).section(u'\n', 0, 0).trimmed().toStdString();
  const auto heldVersion = SemanticVersion::parse(held);
  const auto promisedVersion = SemanticVersion::parse(promised);
  if (!heldVersion || !promisedVersion || *heldVersion != *promisedVersion) {
    throw std::runtime_error("the package holds version \"" + held + "\", not " + promised +
                             " as the update feed announced");
  }
}

QString reasonOf(const std::exception& error) { return QString::fromStdString(error.what()); }

PortableUpdateException keptCurrentVersion(const QString& reason) {
  return PortableUpdateException("The update could not be applied: " + reason.toStdString() +
                                 ". The current version was kept.");
}

QCoro::Task<void> unpack(QString archivePath, QString destination) {
  if (!QDir().mkpath(destination)) throw std::runtime_error("cannot create " + destination.toStdString());
  self_update::ArchiveExtractor extractor(archivePath.toStdString(), destination.toStdString());
  int entries = 0;
  while (extractor.extractNext()) {
    if (++entries % kEntriesPerTurn == 0) co_await async::nextTurn();
  }
}

// The folder holding the first file named `executableName`, the shallowest first and in name
// order within a folder.
std::optional<QString> findPayload(const QString& root, const QString& executableName) {
  std::deque<QString> folders{root};
  while (!folders.empty()) {
    const QDir folder(folders.front());
    folders.pop_front();
    const QFileInfoList entries = folder.entryInfoList(kEverything, QDir::Name);
    for (const QFileInfo& entry : entries) {
      if (entry.isFile() && entry.fileName() == executableName) return folder.path();
    }
    for (const QFileInfo& entry : entries) {
      if (isRealFolder(entry)) folders.push_back(entry.filePath());
    }
  }
  return std::nullopt;
}

// Copies what `from` holds and `to` lacks into `to`, going into folders that both hold.
void carryOver(UpdateFileSystem& fileSystem, const QString& from, const QString& to) {
  for (const QFileInfo& entry : QDir(from).entryInfoList(kEverything, QDir::Name)) {
    const QString target = to + u'/' + entry.fileName();
    const QFileInfo there(target);
    if (!pathExists(target)) {
      fileSystem.copy(entry.filePath(), target);
    } else if (isRealFolder(entry) && isRealFolder(there)) {
      carryOver(fileSystem, entry.filePath(), target);
    }
  }
}

// The package's root items other than the payload (its launcher, its shortcut) belong beside
// the application folder when the payload folder is named like it. Each is copied on its own;
// one that fails is logged and the update goes on.
void placeCompanions(UpdateFileSystem& fileSystem, const Folders& folders, const UpdateLog& log) {
  const QFileInfoList companions = QDir(folders.package()).entryInfoList(kEverything, QDir::Name);
  for (const QFileInfo& companion : companions) {
    const QString target = folders.parent + u'/' + companion.fileName();
    if (target == folders.application || target == folders.staging) continue;
    try {
      if (!(isRealFolder(companion) && isRealFolder(QFileInfo(target)))) fileSystem.removeAll(target);
      fileSystem.copy(companion.filePath(), target);
      log.write("Copied " + companion.fileName() + " to " + folders.parent);
    } catch (const std::exception& error) {
      log.write("Could not copy " + companion.fileName() + " to " + folders.parent + ": " + reasonOf(error));
    }
  }
  const QString nested = folders.application + u'/' + folders.applicationName;
  if (isRealFolder(QFileInfo(nested))) {
    log.write("Removing a nested copy: " + nested);
    try {
      fileSystem.removeAll(nested);
    } catch (const std::exception& error) {
      log.write("Could not remove " + nested + ": " + reasonOf(error));
    }
  }
  for (const QFileInfo& companion : companions) {
    const QString inApplication = folders.application + u'/' + companion.fileName();
    if (!companion.isFile() || !QFileInfo(inApplication).isFile()) continue;
    if (!QFileInfo(folders.parent + u'/' + companion.fileName()).isFile()) continue;
    try {
      fileSystem.removeFile(inApplication);
    } catch (const std::exception& error) {
      log.write("Could not remove " + inApplication + ": " + reasonOf(error));
    }
  }
}

void discard(UpdateFileSystem& fileSystem, const QString& path) {
  try {
    fileSystem.removeAll(path);
  } catch (const std::exception&) {
    // Leftovers in the staging folder harm nothing; the next update uses a new one.
  }
}

// Puts the previous folder back in place of the new one. False when it could not, in which
// case the previous folder stays where it is and the staging folder must be kept.
bool putPreviousBack(UpdateFileSystem& fileSystem, const Folders& folders, const UpdateLog& log) {
  try {
    if (pathExists(folders.application)) fileSystem.rename(folders.application, folders.staging + QStringLiteral("/failed"));
    fileSystem.rename(folders.previous(), folders.application);
    log.write("The previous version was put back");
    return true;
  } catch (const std::exception& error) {
    log.write("ERROR: The previous version could not be put back (" + reasonOf(error) + "); it is kept in " +
              folders.previous());
    return false;
  }
}

PortableUpdateException failedAfterSwap(UpdateFileSystem& fileSystem, const Folders& folders, const UpdateLog& log,
                                        const QString& reason) {
  if (!putPreviousBack(fileSystem, folders, log)) {
    return PortableUpdateException("The update could not be applied: " + reason.toStdString() +
                                   ". The previous version could not be put back; it is kept in " +
                                   folders.previous().toStdString() + ".");
  }
  discard(fileSystem, folders.staging);
  return keptCurrentVersion(reason);
}

}  // namespace

QCoro::Task<void> installUpdateOnLinux(LinuxUpdateJob job, std::shared_ptr<UpdateFileSystem> fileSystem,
                                       process_launch::ProcessLauncher launch) {
  UpdateFileSystem& files = *fileSystem;
  const UpdateLog log(files, job.applicationFolder);
  log.write(QStringLiteral("Updater started (PID %1). Target: %2. Archive: %3")
                .arg(job.processId)
                .arg(job.applicationFolder, job.archivePath));

  const QFileInfo application(job.applicationFolder);
  Folders folders{application.absolutePath(), job.applicationFolder, application.fileName(), {}};
  try {
    folders.staging = files.createUniqueFolder(folders.parent, u'.' + folders.applicationName + QStringLiteral("-update-"));
  } catch (const std::exception& error) {
    log.write("ERROR: No staging folder: " + reasonOf(error));
    throw keptCurrentVersion(reasonOf(error));
  }

  // Everything up to the swap happens in the staging folder; the application folder is untouched.
  QString payload;
  try {
    log.write("Extracting " + job.archivePath + " to " + folders.package());
    co_await unpack(job.archivePath, folders.package());
    const auto found = findPayload(folders.package(), job.executableName);
    if (!found) throw std::runtime_error("the package does not hold " + job.executableName.toStdString());
    payload = *found;
    log.write("Payload folder: " + payload);
    refuseAnotherVersion(payload, job.version);
    const QString executable = payload + u'/' + job.executableName;
    if (!liesInside(executable, payload)) {
      throw std::runtime_error(job.executableName.toStdString() + " leads outside the folder it is started from");
    }
    log.write("Copying " + payload + " to " + folders.application);
    carryOver(files, folders.application, payload);
    files.makeExecutable(executable);
  } catch (const std::exception& error) {
    log.write("ERROR: The update could not be prepared: " + reasonOf(error));
    discard(files, folders.staging);
    throw keptCurrentVersion(reasonOf(error));
  }

  const bool payloadIsNamedLikeApplication =
      payload != folders.package() && QFileInfo(payload).fileName().compare(folders.applicationName, Qt::CaseInsensitive) == 0;
  try {
    files.rename(folders.application, folders.previous());
  } catch (const std::exception& error) {
    log.write("ERROR: The application folder could not be moved aside: " + reasonOf(error));
    discard(files, folders.staging);
    throw keptCurrentVersion(reasonOf(error));
  }
  try {
    files.rename(payload, folders.application);
  } catch (const std::exception& error) {
    log.write("ERROR: The new version could not be moved into place: " + reasonOf(error));
    throw failedAfterSwap(files, folders, log, reasonOf(error));
  }
  log.write("Replaced " + folders.application + "; the previous version waits in " + folders.previous());

  const QString executable = folders.application + u'/' + job.executableName;
  log.write("Relaunching application: " + executable);
  if (!launch(executable, job.arguments, folders.application)) {
    log.write("ERROR: " + executable + " could not be started");
    throw failedAfterSwap(files, folders, log, QStringLiteral("the new version could not be started"));
  }
  // Only once the new version runs, so that a version put back never finds the new launcher beside it.
  if (payloadIsNamedLikeApplication) placeCompanions(files, folders, log);
  discard(files, folders.staging);
  discard(files, job.archivePath);
  log.write("Update applied");
}

}  // namespace zovra::app
