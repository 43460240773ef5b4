/*
 * Carries out the self-update's file operations on the real disk through Qt files, std::filesystem
 * and POSIX calls. Each failure becomes an UpdateFileSystemError whose message is the operation,
 * the path and the reason. real() hands out one shared instance; the methods keep no state, so a
 * test subclass can override any single one.
 */
#include "app/services/update/update_file_system.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>

namespace zovra::app {
namespace {

namespace fs = std::filesystem;

fs::path native(const QString& path) { return fs::path(path.toStdString()); }

// E.g. fail("Cannot remove", "/a/b", "it does not exist") throws "Cannot remove /a/b: it does not
// exist".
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
  // A failed open, a short write or a failed flush each count as failure, so a half-written file
  // is reported.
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
  // fs::remove returns false without an error for a missing path; here that case is made an error,
  // unlike in removeAll.
  if (!fs::remove(native(path), error) && !error) fail("Cannot remove", path, "it does not exist");
  check("Cannot remove", path, error);
}

QString UpdateFileSystem::createUniqueFolder(const QString& parent, const QString& prefix) {
  // QTemporaryDir replaces the trailing XXXXXX with random characters and creates the folder;
  // auto-removal is turned off so it outlives this function.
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
  // Opened without following a link, so that the mode set is that of this very file.
  const int file = ::open(native(path).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  // ELOOP from O_NOFOLLOW means the path is a symbolic link, which is left alone without error.
  if (file < 0 && errno == ELOOP) return;
  if (file < 0) fail("Cannot make executable", path, std::strerror(errno));
  struct stat status {};
  int result = ::fstat(file, &status);
  if (result == 0) {
    mode_t execute = 0;
    // Each read bit grants the matching execute bit: a 0644 file becomes 0755, a 0600 file 0700.
    if (status.st_mode & S_IRUSR) execute |= S_IXUSR;
    if (status.st_mode & S_IRGRP) execute |= S_IXGRP;
    if (status.st_mode & S_IROTH) execute |= S_IXOTH;
    // 07777 keeps the permission, set-id and sticky bits and drops the file-type bits of st_mode.
    result = ::fchmod(file, (status.st_mode & 07777) | execute);
  }
  // errno is saved before close, which could overwrite it.
  const int failure = errno;
  ::close(file);
  if (result != 0) fail("Cannot make executable", path, std::strerror(failure));
}

}  // namespace zovra::app
