#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QNetworkAccessManager>
#include <QString>
#include <QStringList>

#include "app/services/update/appcast.h"
#include "app/services/update/portable_detector.h"
#include "app/services/update/update_attempt.h"
#include "process_launch/process_launch.h"

namespace zovra::app {

// Called after every piece of the package written: the share received (0 to 1, 0 while the
// size is unknown), the bytes received and the size announced (0 when none was).
using DownloadProgress = std::function<void(double progress, std::int64_t received, std::int64_t total)>;

// A downloaded package whose signature verified, and the version the feed promised for it.
// Only the service makes one, so nothing else can be handed to applyUpdateAndRestart.
class DownloadedUpdate {
 public:
  const QString& archivePath() const { return _archivePath; }
  const std::string& version() const { return _version; }

 private:
  friend class PortableUpdateService;
  DownloadedUpdate(QString archivePath, QString signature, std::string version)
      : _archivePath(std::move(archivePath)), _signature(std::move(signature)), _version(std::move(version)) {}

  QString _archivePath;
  QString _signature;
  std::string _version;
};

// How far a download may go before it fails.
struct DownloadLimits {
  // Nothing received for this long.
  std::chrono::milliseconds stall = std::chrono::seconds(30);
  // Not complete after this long, however steadily it arrives.
  std::chrono::milliseconds total = std::chrono::minutes(30);
  // The most a package may hold when the feed announces no size for it.
  std::int64_t largestPackage = std::int64_t{1} << 30;
};

// Downloads a portable copy's new version, verifies it against the publisher's key and puts
// it in place: on Linux in this process (unpacked beside the application folder, the folders
// swapped, the new executable started); on Windows through the detached apply script, which
// waits for this process to end. Every failure is a PortableUpdateException
// (ReadOnlyStorageException when the application folder cannot be written).
class PortableUpdateService {
 public:
  // Lets the console and the new process get going before this one ends.
  static constexpr std::chrono::milliseconds kExitDelay{250};

  struct Context {
    std::shared_ptr<const PortableDetector> detector;
    // The publisher's public key (PEM); an empty one verifies nothing.
    QByteArray publicKeyPem;
    // Where the download folders ("zovra_update_" and a unique suffix) are made.
    QString temporaryFolder;
    // The command line the new version is started with on Linux (the application's own).
    QStringList relaunchArguments;
    long processId = 0;
    QProcessEnvironment environment;
    process_launch::ProcessLauncher launch;
    std::function<void(int exitCode)> exitProcess;
    DownloadLimits limits{};
    // The version this copy last began to install.
    std::shared_ptr<UpdateAttempt> attempt{};
  };

  explicit PortableUpdateService(Context context);

  // This process: its detector, the built-in key, the system's temporary folder, detached
  // starts, the application's exit and the device preferences.
  static Context systemContext(QStringList relaunchArguments);

  const PortableDetector& detector() const { return *_context.detector; }

  // Whether putting `version` in place failed before: it is then only tried on request.
  bool failedBefore(const std::string& version) const;

  // Removes the download folders that earlier attempts left in the temporary folder (the
  // Windows apply script leaves its own behind).
  void removeLeftoverDownloads();

  // Downloads the package as "update.zip" into a new download folder and verifies it against
  // its signature from the update feed, refusing at once when there is none. It may hold no
  // more than the size the feed announces (else the limits' largest package) and must arrive
  // within the limits' times. A new download first removes the folder of the previous one; a
  // failed one removes its own.
  QCoro::Task<DownloadedUpdate> downloadZip(DownloadProgress onProgress, PortablePackage package);

  // Puts the update in place and ends the process with exit code 0 after kExitDelay: the task
  // never completes then. The package must hold the version the feed promised: on Linux it is
  // checked here, on Windows by the apply script, which also checks the archive's SHA-256
  // again. Throws when the update cannot be applied; the application then keeps running, its
  // folder as it was, and the download folder is removed.
  QCoro::Task<void> applyUpdateAndRestart(DownloadedUpdate update);

 private:
  // The archive's SHA-256, read in the same pass as its verified signature.
  QByteArray verify(const DownloadedUpdate& update) const;
  void removeDownloadFolder();
  QCoro::Task<void> putInPlace(DownloadedUpdate update);
  QCoro::Task<void> applyOnLinux(DownloadedUpdate update);
  void launchWindowsScript(const DownloadedUpdate& update, const QByteArray& sha256);
  QCoro::Task<void> exitAfterDelay();

  Context _context;
  QNetworkAccessManager _network;
  // The folder of the last download, until it is removed.
  QString _downloadFolder;
};

}  // namespace zovra::app
