#pragma once

#include <QString>

#include "app/services/update/update_file_system.h"

namespace zovra::app {

// The update's own log, "portable_update.log" in the application folder: one line per entry,
// "[yyyy-MM-dd HH:mm:ss] " and the message, appended in UTF-8. A line that cannot be written
// is dropped; the log never stops an update.
class UpdateLog {
 public:
  static constexpr const char* kFileName = "portable_update.log";

  UpdateLog(UpdateFileSystem& fileSystem, const QString& applicationFolder);

  void write(const QString& message) const;

 private:
  UpdateFileSystem& _fileSystem;
  QString _path;
};

}  // namespace zovra::app
