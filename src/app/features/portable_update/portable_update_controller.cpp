/*
 * Runs a portable update through its states and holds the texts of its screen. start and retry
 * both lead to checkStorageAndStart, which either launches runUpdate or shows the read-only
 * notice. runUpdate downloads the package, applies it, and turns each kind of exception into a
 * failure state. The status lives in a Session shared with the running coroutine, so the
 * controller's destructor can mute it and every later report is dropped.
 */
#include "app/features/portable_update/portable_update_controller.h"

#include <exception>

#include "app/services/update/portable_update_exception.h"
#include "app/services/update/portable_update_service.h"
#include "async/detached.h"

namespace zovra::app {

namespace portable_update_texts {

QString versionLine(const QString& runningVersion, const QString& newVersion) {
  return u'v' + runningVersion + QString::fromUtf8(" \u2192 v") + newVersion;
}

// For example, 1572864 bytes gives 1572864 / 1048576 = 1.5, shown as "1.5 MB".
QString formatBytes(std::int64_t bytes) {
  if (bytes <= 0) return QStringLiteral("0 MB");
  return QString::number(static_cast<double>(bytes) / 1048576.0, 'f', 1) + QStringLiteral(" MB");
}

QString figures(const PortableUpdateStatus& status) {
  // A total of 0 or less means the size is unknown, so only the received bytes are shown. The
  // percentage is truncated, so a progress of 0.999 shows "99%".
  if (status.total < 1) return formatBytes(status.received);
  return QString::number(static_cast<int>(status.progress * 100)) + QStringLiteral("% (") + formatBytes(status.received) +
         QStringLiteral(" / ") + formatBytes(status.total) + u')';
}

QString notTriedAgain(const QString& version) {
  return QStringLiteral("Version %1 could not be installed when it was last tried, so it is not tried again "
                        "automatically. Retry to try once more, or download the latest release manually.")
      .arg(version);
}

QString notice(const PortableUpdateStatus& status) {
  if (status.state == UpdateState::readOnlyError) return status.message;
  return QString::fromLatin1(kFailurePrefix) + status.message;
}

}  // namespace portable_update_texts

// Shared with the running update, which outlives the controller when the screen goes first.
struct PortableUpdateController::Session {
  PortableUpdateStatus status;
  std::function<void()> onChanged;
  // Cleared by the controller's destructor, after which show() drops every update.
  bool shown = true;

  void show(PortableUpdateStatus next) {
    if (!shown) return;
    status = std::move(next);
    if (onChanged) onChanged();
  }
};

namespace {

// Copies the current status, so progress and byte counts stay visible beside the failure message.
PortableUpdateStatus failed(const PortableUpdateStatus& current, UpdateState state, QString message) {
  PortableUpdateStatus next = current;
  next.state = state;
  next.message = std::move(message);
  return next;
}

}  // namespace

// The order of the catch clauses puts ReadOnlyStorageException first, so it becomes the read-only
// state rather than the generic error.
QCoro::Task<void> PortableUpdateController::runUpdate(std::shared_ptr<Session> session,
                                                      std::shared_ptr<PortableUpdateService> service,
                                                      PortablePackage package) {
  try {
    auto onProgress = [session](double progress, std::int64_t received, std::int64_t total) {
      session->show({UpdateState::downloading, progress, received, total, {}});
    };
    // Each task bound first: g++ 12 can destroy an argument temporary of a co_await expression twice.
    auto download = service->downloadZip(onProgress, std::move(package));
    DownloadedUpdate update = co_await download;
    // If the screen went away during the download, the package is not applied.
    if (!session->shown) co_return;
    session->show(failed(session->status, UpdateState::applying, {}));
    auto apply = service->applyUpdateAndRestart(std::move(update));
    co_await apply;
  } catch (const ReadOnlyStorageException& error) {
    session->show(failed(session->status, UpdateState::readOnlyError, QString::fromStdString(error.message())));
  } catch (const std::exception& error) {
    session->show(failed(session->status, UpdateState::error, QString::fromStdString(error.what())));
  } catch (...) {
    session->show(failed(session->status, UpdateState::error, QStringLiteral("unknown error")));
  }
}

PortableUpdateController::PortableUpdateController(std::shared_ptr<PortableUpdateService> service,
                                                   PortablePackage package, std::function<void(int)> exitProcess)
    : _service(std::move(service)),
      _package(std::move(package)),
      _exitProcess(std::move(exitProcess)),
      _session(std::make_shared<Session>()) {}

PortableUpdateController::~PortableUpdateController() {
  // The Session can outlive the controller inside runUpdate, so it is muted and its callback
  // dropped here rather than destroyed.
  _session->shown = false;
  _session->onChanged = nullptr;
}

const PortableUpdateStatus& PortableUpdateController::status() const { return _session->status; }

void PortableUpdateController::setOnChanged(std::function<void()> onChanged) { _session->onChanged = std::move(onChanged); }

void PortableUpdateController::start() {
  // A version that failed before only has its leftover downloads removed and shows the notice;
  // Retry then goes straight to startUpdate.
  if (_service->failedBefore(_package.version)) {
    _service->removeLeftoverDownloads();
    _session->show(failed(status(), UpdateState::error,
                          portable_update_texts::notTriedAgain(QString::fromStdString(_package.version))));
    return;
  }
  checkStorageAndStart();
}

void PortableUpdateController::retry() {
  // Any other state, such as downloading or applying, does nothing.
  if (status().state == UpdateState::readOnlyError) checkStorageAndStart();
  else if (status().state == UpdateState::error) startUpdate();
}

void PortableUpdateController::close() { _exitProcess(0); }

void PortableUpdateController::checkStorageAndStart() {
  if (_service->detector().isAppDirectoryWritable()) {
    startUpdate();
  } else {
    _session->show(failed(status(), UpdateState::readOnlyError, QString::fromLatin1(portable_update_texts::kReadOnly)));
  }
}

void PortableUpdateController::startUpdate() {
  // The figures are reset to zero, so a retry does not show the previous attempt's progress.
  _session->show({UpdateState::downloading, 0, 0, 0, {}});
  async::startDetached(runUpdate(_session, _service, _package));
}

}  // namespace zovra::app
