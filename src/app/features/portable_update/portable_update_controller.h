#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>
#include <QString>

#include "app/features/portable_update/update_state.h"
#include "app/services/update/appcast.h"

namespace zovra::app {

class PortableUpdateService;

// The texts of the portable-update screen.
namespace portable_update_texts {
inline constexpr const char* kTitle = "Portable Update Available";
inline constexpr const char* kDownloading = "Downloading update...";
inline constexpr const char* kApplying = "Applying update and restarting...";
inline constexpr const char* kFailurePrefix = "Update failed:\n";
inline constexpr const char* kClose = "Close";
inline constexpr const char* kRetry = "Retry";
inline constexpr const char* kReadOnly =
    "The portable drive or folder is read-only. Updates cannot be applied automatically.\n\nPlease unlock write "
    "permissions on your portable drive or download the latest release manually.";

// "v" + running version + " → v" + new version.
QString versionLine(const QString& runningVersion, const QString& newVersion);
// A byte count in megabytes with one decimal ("1.5 MB"); "0 MB" for 0 or less.
QString formatBytes(std::int64_t bytes);
// The download's figures: "50% (1.5 MB / 3.0 MB)", or the received size alone while no size is known.
QString figures(const PortableUpdateStatus& status);
// Why the update does not start by itself: putting `version` in place failed before.
QString notTriedAgain(const QString& version);
// The text of a failure notice: the message itself for a read-only folder, else "Update failed:\n" and the message.
QString notice(const PortableUpdateStatus& status);
}  // namespace portable_update_texts

// What the portable-update screen does, without the widgets: checks the folder, downloads the
// package with its figures, applies it, and offers Retry and Close after a failure. The screen
// owns it, draws status() and redraws on every change; once the controller is gone, whatever
// the download still reports is ignored.
class PortableUpdateController {
 public:
  PortableUpdateController(std::shared_ptr<PortableUpdateService> service, PortablePackage package,
                           std::function<void(int exitCode)> exitProcess);
  ~PortableUpdateController();
  PortableUpdateController(const PortableUpdateController&) = delete;
  PortableUpdateController& operator=(const PortableUpdateController&) = delete;

  const PortableUpdateStatus& status() const;
  // Called on the loop after every change of status().
  void setOnChanged(std::function<void()> onChanged);

  // When the screen starts: the folder check runs at once, so the first drawing already shows
  // the download or the read-only notice. A version whose update failed before is not tried
  // again by itself: the failure notice says so, and Retry tries it.
  void start();
  // After a read-only notice: the folder check again; after a failure: the download again,
  // from the start. Does nothing in the other states.
  void retry();
  // Ends the process with exit code 0.
  void close();

 private:
  struct Session;

  void checkStorageAndStart();
  void startUpdate();
  static QCoro::Task<void> runUpdate(std::shared_ptr<Session> session, std::shared_ptr<PortableUpdateService> service,
                                     PortablePackage package);

  std::shared_ptr<PortableUpdateService> _service;
  PortablePackage _package;
  std::function<void(int)> _exitProcess;
  std::shared_ptr<Session> _session;
};

}  // namespace zovra::app
