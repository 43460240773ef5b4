#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "app/services/preferences_store.h"
#include "app/services/update/portable_update_service.h"
#include "async/blocking_wait.h"
#include "integration/update/package_signing.h"
#include "integration/update/scripted_http_server.h"
#include "integration/update/zip_package.h"

// Readable failure messages for Qt's texts (found by argument-dependent lookup, so global).
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace zovra::testing {

// Makes one file operation fail once, on a path containing a given part, the way a full or
// read-only disk would (the writability probe fails every time); everything else works on the real disk.
class FaultyFileSystem : public app::UpdateFileSystem {
 public:
  enum class Operation { none, write, copy, rename, createFolder };

  void failOn(Operation operation, QString pathPart) {
    _operation = operation;
    _pathPart = std::move(pathPart);
  }

  void writeFile(const QString& path, const QByteArray& content) override {
    refuse(Operation::write, path);
    UpdateFileSystem::writeFile(path, content);
  }
  void copy(const QString& from, const QString& to) override {
    refuse(Operation::copy, to);
    UpdateFileSystem::copy(from, to);
  }
  void rename(const QString& from, const QString& to) override {
    refuse(Operation::rename, to);
    UpdateFileSystem::rename(from, to);
  }
  QString createUniqueFolder(const QString& parent, const QString& prefix) override {
    refuse(Operation::createFolder, parent + u'/' + prefix);
    return UpdateFileSystem::createUniqueFolder(parent, prefix);
  }

 private:
  void refuse(Operation operation, const QString& path) {
    if (operation == _operation && path.contains(_pathPart)) {
      if (operation != Operation::write) _operation = Operation::none;
      throw app::UpdateFileSystemError("Cannot touch " + path.toStdString() + ": Read-only file system");
    }
  }

  Operation _operation = Operation::none;
  QString _pathPart;
};

struct Launch {
  QString program;
  QStringList arguments;
  QString workingDirectory;
};

// A portable copy in a temporary folder ("<root>/apps/zovra/zovra", a shell script that records
// how it was started), a publisher's key, a download server on 127.0.0.1, and the service
// wired to them. Exits and launches are recorded; launches also really happen unless refused
// or turned off.
class PortableCopyTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    publisher = std::make_unique<PackageSigningKey>(PackageSigningKey::generate());
    stranger = std::make_unique<PackageSigningKey>(PackageSigningKey::generate());
  }
  static void TearDownTestSuite() {
    publisher.reset();
    stranger.reset();
  }

  void SetUp() override {
    ASSERT_TRUE(_root.isValid());
    const QDir root(_root.path());
    ASSERT_TRUE(root.mkpath("apps/zovra") && root.mkpath("tmp"));
    rootPath = root.canonicalPath();
    appFolder = rootPath + "/apps/zovra";
    writeFile(appFolder + "/zovra", executableScript("old"), 0755);
    writeFile(appFolder + "/notes.txt", "kept by the user");
    files = std::make_shared<FaultyFileSystem>();
    preferences = std::make_shared<app::PreferencesStore>(preferencesPath());
  }

  void TearDown() override { server.closeAll(); }

  app::PortableUpdateService::Context context(app::PortableDetector::Platform platform = app::PortableDetector::Platform::linux) {
    auto detector = std::make_shared<const app::PortableDetector>(
        app::PortableDetector::Context{platform, appFolder + "/zovra", QProcessEnvironment(), files});
    return {detector,
            publisher->publicKeyPem(),
            rootPath + "/tmp",
            {"--profile", "two words"},
            4242,
            QProcessEnvironment(),
            [this](const QString& program, const QStringList& arguments, const QString& workingDirectory) {
              launches.push_back({program, arguments, workingDirectory});
              if (refuseLaunch) return false;
              return !realLaunches || process_launch::startDetachedProcess(program, arguments, workingDirectory);
            },
            [this](int code) { exitCode = code; },
            app::DownloadLimits{},
            std::make_shared<app::UpdateAttempt>(preferences, kOwnVersion)};
  }

  std::shared_ptr<app::PortableUpdateService> service(app::PortableDetector::Platform platform = app::PortableDetector::Platform::linux) {
    return std::make_shared<app::PortableUpdateService>(context(platform));
  }

  QString preferencesPath() const { return rootPath + "/settings/preferences.ini"; }

  // A script that writes its name and its arguments, one per line, into "<root>/started-<name>".
  QByteArray executableScript(const QString& name) const {
    return ("#!/bin/sh\nprintf '%s\\n' '" + name + "' \"$@\" > '" + rootPath + "/started-" + name + "'\n").toUtf8();
  }

  QStringList startedLines(const QString& name) const {
    QFile marker(rootPath + "/started-" + name);
    if (!marker.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(marker.readAll()).split(u'\n', Qt::SkipEmptyParts);
  }

  static void writeFile(const QString& path, const QByteArray& content, int mode = 0644) {
    QDir().mkpath(path.section(u'/', 0, -2));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    file.close();
    file.setPermissions(mode == 0755 ? QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                           QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther
                                     : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
  }

  static QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  // The package at `path` of the download server as the feed names it, for the new version.
  app::PortablePackage packageAt(const QString& path, std::optional<QString> signature,
                                 std::optional<std::int64_t> length = std::nullopt) const {
    std::optional<std::string> published;
    if (signature) published = signature->toStdString();
    return {server.url(path).toStdString(), published, kNewVersion, length};
  }

  // Serves `package` at /update.zip and downloads it with the publisher's signature.
  app::DownloadedUpdate download(app::PortableUpdateService& updates, const QByteArray& package) {
    server.answer("/update.zip", {200, package});
    return async::blockingWait(updates.downloadZip({}, packageAt("/update.zip", publisher->sign(package))));
  }

  QStringList entriesOf(const QString& folder) const {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
  }

  // The version of the copy, the one the feed announces, and the one the packages made here
  // hold in their VERSION file.
  static constexpr const char* kOwnVersion = "0.3.7+0";
  static constexpr const char* kNewVersion = "0.3.8";
  static constexpr const char* kPackageVersion = "0.3.8+2\n";

  static inline std::unique_ptr<PackageSigningKey> publisher;
  static inline std::unique_ptr<PackageSigningKey> stranger;

  QTemporaryDir _root;
  QString rootPath;
  QString appFolder;
  std::shared_ptr<FaultyFileSystem> files;
  std::shared_ptr<app::PreferencesStore> preferences;
  ScriptedHttpServer server;
  std::vector<Launch> launches;
  bool refuseLaunch = false;
  bool realLaunches = true;
  std::optional<int> exitCode;
};

}  // namespace zovra::testing
