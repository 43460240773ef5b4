#pragma once

#include <memory>
#include <stdexcept>

#include <QByteArray>
#include <QString>

namespace zovra::app {

// A file operation of the self-update that failed; names the operation and the path.
class UpdateFileSystemError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The file operations with which a portable copy tests its folder and replaces itself. Tests
// derive from it to make one operation fail where permissions cannot (they run as root).
// Every operation throws UpdateFileSystemError when it fails.
class UpdateFileSystem {
 public:
  virtual ~UpdateFileSystem() = default;

  // The one instance that works on the real disk.
  static std::shared_ptr<UpdateFileSystem> real();

  // Creates or replaces the file and flushes it to the disk.
  virtual void writeFile(const QString& path, const QByteArray& content);
  virtual void appendToFile(const QString& path, const QByteArray& content);
  virtual void removeFile(const QString& path);
  // Creates a folder whose name starts with `prefix` inside `parent` (only the owner may
  // enter it) and returns its path.
  virtual QString createUniqueFolder(const QString& parent, const QString& prefix);
  // A file, link or folder tree, with its permission bits; links are copied as links. Into an
  // existing folder it merges, replacing files of the same name.
  virtual void copy(const QString& from, const QString& to);
  virtual void rename(const QString& from, const QString& to);
  // A folder tree, a file or a link; nothing happens when the path does not exist.
  virtual void removeAll(const QString& path);
  // Lets everyone who may read the file also run it. A link is left as it is: its target is
  // never changed through it.
  virtual void makeExecutable(const QString& path);
};

}  // namespace zovra::app
