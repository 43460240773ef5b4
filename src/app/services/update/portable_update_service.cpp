/*
 * Downloads, verifies and applies a portable update. downloadZip streams the reply into a Download
 * record kept in its coroutine frame: readyRead handlers write the pieces and report progress,
 * while timers and errors only mark the record and queue an abort. Once the reply finishes,
 * finishDownload turns the record into the archive path or an exception. The archive is verified
 * after the download and again before it is applied. applyUpdateAndRestart checks writability,
 * records the attempt, installs in this process on Linux or starts a detached PowerShell script on
 * Windows, then ends the process. _downloadFolder links the steps: it is set when the archive is
 * opened and removed on failure.
 */
#include "app/services/update/portable_update_service.h"

#include <coroutine>
#include <exception>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMetaEnum>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QCoro/QCoroNetworkReply>

#include "app/services/preferences_store.h"
#include "app/services/update/apply_update_script.h"
#include "app/services/update/linux_update_install.h"
#include "app/services/update/portable_update_exception.h"
#include "app/services/update/update_public_key.h"
#include "app/services/update/windows_update_launch.h"
#include "async/scheduler.h"
#include "console/console.h"
#include "self_update/package_signature.h"

namespace zovra::app {
namespace {

// The archive's name inside each download folder; on Windows the apply script is written beside
// it.
constexpr const char* kArchiveName = "update.zip";

// The reply is deleted on a later turn of the event loop rather than at once.
struct DeleteLater {
  void operator()(QObject* object) const { object->deleteLater(); }
};

// What a running download has seen so far; lives in the downloading coroutine's frame.
struct Download {
  QString url;
  DownloadLimits limits;
  // The most the package may hold: the size the feed announces, else the limits' largest.
  std::int64_t largest = 0;
  DownloadProgress onProgress;
  std::function<QString()> createFolder;
  QString archivePath;
  std::unique_ptr<QFile> file;
  // Stays 0 until the first piece, or finishDownload, reads the HTTP status.
  int status = 0;
  std::int64_t received = 0;
  std::int64_t total = 0;
  // These flags are set by the timers and read only by finishDownload to choose the message.
  bool stalled = false;
  bool overTime = false;
  // Once set, later pieces and header changes are ignored, so nothing re-arms the stall timer
  // after an abort has been queued.
  bool stopping = false;
  // An error thrown inside a signal handler cannot reach the coroutine, so it is kept here and
  // rethrown by finishDownload.
  std::exception_ptr failure;
  async::Timer stallTimer;
  async::Timer timeLimit;
};

std::string networkErrorName(QNetworkReply::NetworkError error) {
  // valueToKey returns null for a value the enum does not name.
  const char* name = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error);
  return name ? name : "UnknownNetworkError";
}

PortableUpdateException downloadFailure(const std::string& why, const QString& url) {
  return PortableUpdateException("Failed to download update (" + why + ") from " + url.toStdString());
}

// A limit as it reads best: whole minutes, else whole seconds, else milliseconds.
std::string durationText(std::chrono::milliseconds duration) {
  using namespace std::chrono;
  // Examples: 1800000 ms gives "30 min", 90000 ms gives "90 s" and 1500 ms gives "1500 ms".
  if (duration >= minutes(1) && duration % minutes(1) == milliseconds(0)) {
    return std::to_string(duration_cast<minutes>(duration).count()) + " min";
  }
  if (duration % seconds(1) == milliseconds(0)) return std::to_string(duration_cast<seconds>(duration).count()) + " s";
  return std::to_string(duration.count()) + " ms";
}

PortableUpdateException tooLarge(const Download& download) {
  return downloadFailure("larger than " + std::to_string(download.largest) + " bytes", download.url);
}

// Ends the request on a later turn: finishing it inside one of its own signals would resume
// the downloading coroutine there.
void stop(Download& download, QNetworkReply* reply) {
  download.stopping = true;
  // The abort runs on the next event-loop turn; it emits finished, which resumes the coroutine
  // outside this handler.
  QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
}

void armStallTimer(Download& download, QNetworkReply* reply) {
  // Re-armed on every piece and header change, so the stall is counted from the latest activity.
  // Both timers capture the download by reference, and downloadZip cancels them before its frame
  // can be left.
  download.stallTimer = async::scheduler().callAfter(download.limits.stall, [&download, reply] {
    download.stalled = true;
    stop(download, reply);
  });
}

void openArchive(Download& download) {
  // Opens the file only once; finishDownload calls this again so that even an empty body leaves an
  // archive file.
  if (download.file) return;
  // The folder is created only once a 200 response arrives, so a refused request leaves nothing on
  // disk.
  download.archivePath = download.createFolder() + u'/' + QString::fromLatin1(kArchiveName);
  download.file = std::make_unique<QFile>(download.archivePath);
  if (!download.file->open(QIODevice::WriteOnly)) {
    throw PortableUpdateException("Failed to save the update to " + download.archivePath.toStdString() + ": " +
                                  download.file->errorString().toStdString());
  }
}

void receivePiece(Download& download, QNetworkReply* reply) {
  if (download.stopping) return;
  armStallTimer(download, reply);
  try {
    if (!download.file) {
      // The first piece decides: a non-200 status queues an abort with no stored failure, and
      // finishDownload then reports "HTTP <status>".
      download.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
      if (download.status != 200) {
        stop(download, reply);
        return;
      }
      // A missing or negative length counts as 0 (unknown). A length announced above the limit
      // fails before anything is written.
      download.total = std::max<qlonglong>(0, reply->header(QNetworkRequest::ContentLengthHeader).toLongLong());
      if (download.total > download.largest) throw tooLarge(download);
      openArchive(download);
    }
    const QByteArray piece = reply->readAll();
    // Checked per piece because the announced length may be absent or wrong: with a limit of 1000
    // and 900 bytes received, a 200-byte piece fails.
    if (download.received + piece.size() > download.largest) throw tooLarge(download);
    if (download.file->write(piece) != piece.size()) {
      throw PortableUpdateException("Failed to save the update to " + download.archivePath.toStdString() + ": " +
                                    download.file->errorString().toStdString());
    }
    download.received += piece.size();
    // Example: 250 of 1000 bytes gives 0.25; a server that sends more than it announced is clamped
    // to 1.
    const double progress =
        download.total > 0 ? std::clamp(static_cast<double>(download.received) / static_cast<double>(download.total), 0.0, 1.0)
                           : 0.0;
    if (download.onProgress) download.onProgress(progress, download.received, download.total);
  } catch (...) {
    download.failure = std::current_exception();
    stop(download, reply);
  }
}

// What the finished request leaves: the archive's path once every piece is written, else the
// failure it met.
QString finishDownload(Download& download, QNetworkReply& reply) {
  const QString& url = download.url;
  // The stored error and both timers are checked before the reply's own error, which after an
  // abort is only OperationCanceledError.
  if (download.failure) std::rethrow_exception(download.failure);
  if (download.overTime) throw downloadFailure("not complete after " + durationText(download.limits.total), url);
  if (download.stalled) throw downloadFailure("no data for " + durationText(download.limits.stall), url);
  // If no piece arrived, the status is read now; a 0 status (no HTTP response) falls through to
  // the network-error check.
  if (download.status == 0) download.status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (download.status != 0 && download.status != 200) throw downloadFailure("HTTP " + std::to_string(download.status), url);
  if (reply.error() != QNetworkReply::NoError) throw downloadFailure(networkErrorName(reply.error()), url);
  // Only an announced length can be checked; with an unknown length, whatever arrived is accepted.
  if (download.total > 0 && download.received != download.total) {
    throw downloadFailure("incomplete: " + std::to_string(download.received) + " of " + std::to_string(download.total) +
                              " bytes",
                          url);
  }
  // Creates the folder and file when no piece arrived at all, for example on an empty 200 body.
  openArchive(download);
  if (!download.file->flush()) {
    throw PortableUpdateException("Failed to save the update to " + download.archivePath.toStdString() + ": " +
                                  download.file->errorString().toStdString());
  }
  download.file->close();
  return download.archivePath;
}

// A task that never completes: the process ends while it waits.
struct Forever {
  // await_suspend drops the handle, so nothing ever resumes the coroutine.
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<>) const noexcept {}
  void await_resume() const noexcept {}
};

}  // namespace

PortableUpdateService::PortableUpdateService(Context context) : _context(std::move(context)) {}

PortableUpdateService::Context PortableUpdateService::systemContext(QStringList relaunchArguments) {
  return Context{PortableDetector::system(),
                 builtInUpdatePublicKey(),
                 QDir::tempPath(),
                 std::move(relaunchArguments),
                 static_cast<long>(QCoreApplication::applicationPid()),
                 QProcessEnvironment::systemEnvironment(),
                 process_launch::startDetachedProcess,
                 [](int exitCode) { QCoreApplication::exit(exitCode); },
                 DownloadLimits{},
                 std::make_shared<UpdateAttempt>(PreferencesStore::openDefault(),
                                                 QCoreApplication::applicationVersion().toStdString())};
}

bool PortableUpdateService::failedBefore(const std::string& version) const {
  return _context.attempt->failedBefore(version);
}

void PortableUpdateService::removeLeftoverDownloads() {
  const QFileInfoList leftovers =
      QDir(_context.temporaryFolder)
          .entryInfoList({QStringLiteral("zovra_update_*")}, QDir::Dirs | QDir::NoSymLinks | QDir::NoDotAndDotDot);
  for (const QFileInfo& leftover : leftovers) {
    try {
      _context.detector->fileSystem()->removeAll(leftover.filePath());
    } catch (const UpdateFileSystemError& error) {
      console::printLine(std::string("Portable update: a download folder was not removed: ") + error.what());
    }
  }
}

QCoro::Task<DownloadedUpdate> PortableUpdateService::downloadZip(DownloadProgress onProgress, PortablePackage package) {
  const QString url = QString::fromStdString(package.address);
  // A missing or blank signature is refused before any network or disk work.
  if (!package.signature || QString::fromStdString(*package.signature).trimmed().isEmpty()) {
    throw PortableUpdateException(
        "The downloaded update could not be verified: the update feed publishes no signature for " + url.toStdString());
  }
  const QUrl address(url);
  // Only http and https addresses are fetched.
  if (!address.isValid() || (address.scheme() != u"https" && address.scheme() != u"http")) {
    throw downloadFailure("not a web address", url);
  }
  // Clears every "zovra_update_*" folder in the temporary folder before a new one is made.
  removeLeftoverDownloads();

  QNetworkRequest request(address);
  // The figures shown are those of the package itself, not of a compressed transfer.
  request.setRawHeader("Accept-Encoding", "identity");
  std::unique_ptr<QNetworkReply, DeleteLater> reply(_network.get(request));
  Download download;
  download.url = url;
  download.limits = _context.limits;
  download.largest = package.length.value_or(_context.limits.largestPackage);
  download.onProgress = std::move(onProgress);
  // Called lazily by openArchive. It records the folder in _downloadFolder so that a later failure
  // can remove it, and turns file-system errors into PortableUpdateException.
  download.createFolder = [this] {
    try {
      _downloadFolder = _context.detector->fileSystem()->createUniqueFolder(_context.temporaryFolder,
                                                                             QStringLiteral("zovra_update_"));
    } catch (const UpdateFileSystemError& error) {
      throw PortableUpdateException(std::string("Failed to save the update: ") + error.what());
    }
    return _downloadFolder;
  };
  // Armed before the first byte, so a server that never answers fails after limits.stall.
  armStallTimer(download, reply.get());
  download.timeLimit = async::scheduler().callAfter(_context.limits.total, [&download, target = reply.get()] {
    download.overTime = true;
    stop(download, target);
  });
  // The reply is the handlers' context object, and both handlers are disconnected after the reply
  // finishes, before the download leaves scope.
  const QMetaObject::Connection pieces = QObject::connect(
      reply.get(), &QNetworkReply::readyRead, reply.get(), [&download, target = reply.get()] { receivePiece(download, target); });
  const QMetaObject::Connection headers =
      QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, reply.get(), [&download, target = reply.get()] {
        if (!download.stopping) armStallTimer(download, target);
      });
  // Resumes once finished is emitted, whether the reply completed or was aborted by a queued stop.
  auto finished = qCoro(reply.get()).waitForFinished();
  co_await finished;
  QObject::disconnect(pieces);
  QObject::disconnect(headers);
  // Cancelled before the frame is left, because both timers hold a reference to the download.
  download.stallTimer.cancel();
  download.timeLimit.cancel();

  try {
    DownloadedUpdate update(finishDownload(download, *reply), QString::fromStdString(*package.signature),
                            std::move(package.version));
    verify(update);
    co_return update;
  } catch (...) {
    // Closes the file before its folder is removed.
    download.file.reset();
    removeDownloadFolder();
    throw;
  }
}

void PortableUpdateService::removeDownloadFolder() {
  if (_downloadFolder.isEmpty()) return;
  try {
    // exchange clears _downloadFolder first, so a second call does nothing even when this removal
    // throws.
    _context.detector->fileSystem()->removeAll(std::exchange(_downloadFolder, QString()));
  } catch (const UpdateFileSystemError& error) {
    console::printLine(std::string("Portable update: a download folder was not removed: ") + error.what());
  }
}

QByteArray PortableUpdateService::verify(const DownloadedUpdate& update) const {
  try {
    // Only PackageSignatureError is rewrapped; other exceptions pass through unchanged.
    return self_update::verifyPackageSignature(update._archivePath, update._signature, _context.publicKeyPem);
  } catch (const self_update::PackageSignatureError& error) {
    console::printLine(std::string("Portable update refused: ") + error.what());
    throw PortableUpdateException(std::string("The downloaded update could not be verified: ") + error.what());
  }
}

QCoro::Task<void> PortableUpdateService::applyUpdateAndRestart(DownloadedUpdate update) {
  try {
    co_await putInPlace(std::move(update));
  } catch (...) {
    // Retry downloads the package again: a failed attempt leaves nothing behind.
    removeDownloadFolder();
    throw;
  }
  // Reached only on success; the download folder is kept, because on Windows the script still
  // reads the archive from it.
  co_await exitAfterDelay();
}

QCoro::Task<void> PortableUpdateService::putInPlace(DownloadedUpdate update) {
  // Checked before the attempt is recorded or any file is written.
  if (!_context.detector->isAppDirectoryWritable()) throw ReadOnlyStorageException();
  // Checked again right before use: the archive may have been replaced since it was downloaded.
  const QByteArray sha256 = verify(update);
  // Records the version as begun before the application folder is touched; failedBefore reads this
  // record.
  co_await _context.attempt->begin(update._version);
  if (_context.detector->platform() == PortableDetector::Platform::linux) {
    co_await applyOnLinux(std::move(update));
  } else {
    // Only starts the script; the folder is replaced after this process ends.
    launchWindowsScript(update, sha256);
  }
}

QCoro::Task<void> PortableUpdateService::applyOnLinux(DownloadedUpdate update) {
  LinuxUpdateJob job{_context.detector->getAppDirectory(), _context.detector->executableName(), update._archivePath,
                     update._version, _context.relaunchArguments, _context.processId};
  console::printLine("Applying portable update from " + update._archivePath.toStdString());
  co_await installUpdateOnLinux(std::move(job), _context.detector->fileSystem(), _context.launch);
}

void PortableUpdateService::launchWindowsScript(const DownloadedUpdate& update, const QByteArray& sha256) {
  // Written inside the download folder, so removeDownloadFolder also removes it on failure.
  const QString scriptPath = QFileInfo(update._archivePath).absolutePath() + u'/' + QString::fromLatin1(kApplyUpdateScriptName);
  try {
    _context.detector->fileSystem()->writeFile(scriptPath, applyUpdateScript());
  } catch (const UpdateFileSystemError& error) {
    throw PortableUpdateException(std::string("The update could not be applied: ") + error.what());
  }
  console::printLine("Launching detached updater script: " + scriptPath.toStdString());
  const WindowsUpdateLaunch launch =
      windowsUpdateLaunch(windowsPowerShellPath(_context.environment), scriptPath, _context.detector->getAppDirectory(),
                          update._archivePath, _context.detector->executableName(), _context.processId,
                          QString::fromStdString(update._version), QString::fromLatin1(sha256.toHex()));
  if (!_context.launch(launch.program, launch.arguments, launch.workingDirectory)) {
    throw PortableUpdateException("The update could not be applied: PowerShell could not be started.");
  }
}

QCoro::Task<void> PortableUpdateService::exitAfterDelay() {
  // exitProcess(0) asks the application to exit; Forever keeps this task from completing, so the
  // caller is not resumed as though the update had returned.
  co_await async::scheduler().delay(kExitDelay);
  _context.exitProcess(0);
  co_await Forever{};
}

}  // namespace zovra::app
