#include "app/services/update/update_log.h"

#include <exception>

#include "async/scheduler.h"

namespace zovra::app {

UpdateLog::UpdateLog(UpdateFileSystem& fileSystem, const QString& applicationFolder)
    : _fileSystem(fileSystem), _path(applicationFolder + u'/' + QString::fromLatin1(kFileName)) {}

void UpdateLog::write(const QString& message) const {
  const QString line = u'[' + async::scheduler().now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
                       QStringLiteral("] ") + message + u'\n';
  try {
    _fileSystem.appendToFile(_path, line.toUtf8());
  } catch (const std::exception&) {
    // A read-only or vanished folder already fails the update with its own message.
  }
}

}  // namespace zovra::app
