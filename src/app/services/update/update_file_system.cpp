#include "app/services/update/update_file_system.h"

#include <filesystem>
#include <system_error>

#include <QFile>
#include <QTemporaryDir>

namespace zovra::app {
namespace {

namespace fs = std::filesystem;

fs::path native(const QString& path) { return fs::path(path.toStdString()); }

[[noreturn]] void fail(const char* operation, const QString& path, const std::string& reason) {
  throw UpdateFileSystemError(std::string(operation) + " " + path.toStdString() + ": " + reason);
}

void check(const char* operation, const QString& path, const std::error_code& error) {
  if (error) fail(operation, path, error.message());
}

}  // namespace

std::shared_ptr<UpdateFileSystem> UpdateFileSystem::real() {
  static const auto instance = std::make_shared<UpdateFileSystem>();
  return instance;
}

void UpdateFileSystem::writeFile(const QString& path, const QByteArray& content) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size() || !file.flush()) {
    fail("Cannot write", path, file.errorString().toStdString());
  }
}

void UpdateFileSystem::appendToFile(const QString& path, const QByteArray& content) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(content) != content.size() || !file.flush()) {
    fail("Cannot append to", path, file.errorString().toStdString());
  }
}

void UpdateFileSystem::removeFile(const QString& path) {
  std::error_code error;
  if (!fs::remove(native(path), error) && !error) fail("Cannot remove", path, "it does not exist");
  check("Cannot remove", path, error);
}

QString UpdateFileSystem::createUniqueFolder(const QString& parent, const QString& prefix) {
  QTemporaryDir folder(parent + u'/' + prefix + QStringLiteral("XXXXXX"));
  if (!folder.isValid()) fail("Cannot create a folder in", parent, folder.errorString().toStdString());
  folder.setAutoRemove(false);
  return folder.path();
}

void UpdateFileSystem::copy(const QString& from, const QString& to) {
  std::error_code error;
  fs::copy(native(from), native(to), fs::copy_options::recursive | fs::copy_options::copy_symlinks | fs::copy_options::overwrite_existing,
           error);
  check("Cannot copy", from, error);
}

void UpdateFileSystem::rename(const QString& from, const QString& to) {
  std::error_code error;
  fs::rename(native(from), native(to), error);
  check("Cannot rename", from, error);
}

void UpdateFileSystem::removeAll(const QString& path) {
  std::error_code error;
  fs::remove_all(native(path), error);
  check("Cannot remove", path, error);
}

void UpdateFileSystem::makeExecutable(const QString& path) {
  std::error_code error;
  const fs::perms current = fs::status(native(path), error).permissions();
  check("Cannot read the permissions of", path, error);
  fs::perms execute = fs::perms::none;
  if ((current & fs::perms::owner_read) != fs::perms::none) execute |= fs::perms::owner_exec;
  if ((current & fs::perms::group_read) != fs::perms::none) execute |= fs::perms::group_exec;
  if ((current & fs::perms::others_read) != fs::perms::none) execute |= fs::perms::others_exec;
  fs::permissions(native(path), execute, fs::perm_options::add, error);
  check("Cannot make executable", path, error);
}

}  // namespace zovra::app
