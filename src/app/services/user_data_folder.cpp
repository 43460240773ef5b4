/*
 * Derives the per-user data folder and its "logs" and "crashes" subfolders from Qt's writable
 * generic data location; the folders are only named here, not created.
 */
#include "app/services/user_data_folder.h"

#include <QDir>
#include <QStandardPaths>

namespace zovra::app {

QString userDataFolder() {
  const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  return QDir(dataFolder).filePath(QStringLiteral("com.zovra/zovra"));
}

QString logFolder() { return QDir(userDataFolder()).filePath(QStringLiteral("logs")); }

QString crashFolder() { return QDir(userDataFolder()).filePath(QStringLiteral("crashes")); }

}  // namespace zovra::app
