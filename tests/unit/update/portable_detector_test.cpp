/*
 * Tests PortableDetector, which decides whether the running copy is portable (outside any install
 * location) and whether its folder can be written for an update. The static path rules are checked
 * on their own with a fixed Windows environment; the on-disk tests build a temporary app folder
 * and pass a file-system object that can fail writes into one folder. A Linux copy needs both its
 * folder and the parent writable, a Windows copy only its folder, and a missing executable counts
 * as installed.
 */
#include <memory>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "app/services/update/portable_detector.h"
#include "support/console_capture.h"

namespace zovra::app {
namespace {

using Platform = PortableDetector::Platform;

// ProgramW6432 ends in a backslash and names the same folder as ProgramFiles, so install roots
// must match however they are written.
QProcessEnvironment windowsEnvironment() {
  QProcessEnvironment environment;
  environment.insert("LOCALAPPDATA", "C:\\Users\\Ann\\AppData\\Local");
  environment.insert("ProgramFiles", "C:\\Program Files");
  environment.insert("ProgramFiles(x86)", "C:\\Program Files (x86)");
  environment.insert("ProgramW6432", "C:\\Program Files\\");
  return environment;
}

TEST(PortableDetectorRules, WindowsCopyIsInstalledOnlyInsideAWholeInstallFolder) {
  struct Case {
    const char* path;
    bool installed;
  };
  // Matching ignores case and slash direction and takes only whole folders: "Program Files
  // Portable" and "LocalLow" do not count, an unknown drive is portable, and the install root
  // itself is not a copy inside it.
  const Case cases[] = {
      {"C:\\Program Files\\Zovra\\zovra.exe", true},
      {"C:/Program Files (x86)/Zovra/zovra.exe", true},
      {"c:\\PROGRAM FILES\\zovra\\ZOVRA.EXE", true},
      {"C:\\Users\\Ann\\AppData\\Local\\Programs\\Zovra\\zovra.exe", true},
      {"C:\\Program Files Portable\\Zovra\\zovra.exe", false},
      {"C:\\Users\\Ann\\AppData\\LocalLow\\Zovra\\zovra.exe", false},
      {"E:\\Zovra\\zovra.exe", false},
      {"C:\\Program Files", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PortableDetector::isInstalledWindowsPath(c.path, windowsEnvironment()), c.installed) << c.path;
  }
  // With no environment no install folder is known, so even a Program Files path is not installed.
  EXPECT_FALSE(PortableDetector::isInstalledWindowsPath("C:\\Program Files\\Zovra\\zovra.exe", QProcessEnvironment()));
}

TEST(PortableDetectorRules, LinuxCopyIsInstalledUnderSystemPrefixesAndInBuildTrees) {
  EXPECT_TRUE(PortableDetector::isInstalledLinuxPath("/usr/bin/zovra"));
  EXPECT_TRUE(PortableDetector::isInstalledLinuxPath("/opt/zovra/zovra"));
  // Prefixes must end at a folder boundary: "/usr2" and "/optional" are not system prefixes.
  EXPECT_FALSE(PortableDetector::isInstalledLinuxPath("/usr2/zovra/zovra"));
  EXPECT_FALSE(PortableDetector::isInstalledLinuxPath("/optional/zovra/zovra"));

  QTemporaryDir root;
  ASSERT_TRUE(QDir(root.path()).mkpath("build/debug/bin") && QDir(root.path()).mkpath("portable/zovra"));
  QFile cache(root.path() + "/build/debug/CMakeCache.txt");
  ASSERT_TRUE(cache.open(QIODevice::WriteOnly));
  // A CMakeCache.txt in a folder above the executable marks a build tree, which counts as
  // installed.
  EXPECT_TRUE(PortableDetector::isInstalledLinuxPath(root.path() + "/build/debug/bin/zovra"));
  EXPECT_FALSE(PortableDetector::isInstalledLinuxPath(root.path() + "/portable/zovra/zovra"));
}

// Fails every write into one folder, as a read-only drive would (tests run as root).
class ReadOnlyFolder : public UpdateFileSystem {
 public:
  explicit ReadOnlyFolder(QString folder) : _folder(std::move(folder)) {}
  void writeFile(const QString& path, const QByteArray& content) override {
    // section(u'/', 0, -2) drops the last path part, so only files directly inside the folder
    // fail, not those deeper down.
    if (path.section(u'/', 0, -2) == _folder) throw UpdateFileSystemError("Cannot write " + path.toStdString() + ": Read-only file system");
    UpdateFileSystem::writeFile(path, content);
  }

 private:
  QString _folder;
};

class PortableDetectorOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(QDir(_root.path()).mkpath("apps/zovra"));
    // The canonical path is kept so that paths built here compare equal to the resolved ones the
    // detector reports.
    _appFolder = QDir(_root.path()).canonicalPath() + "/apps/zovra";
    QFile executable(_appFolder + "/zovra");
    ASSERT_TRUE(executable.open(QIODevice::WriteOnly));
  }

  // Each call builds a new detector for the copy at apps/zovra/zovra, using the real file system
  // unless one is passed.
  PortableDetector detector(Platform platform, std::shared_ptr<UpdateFileSystem> files = UpdateFileSystem::real()) {
    return PortableDetector({platform, _appFolder + "/zovra", windowsEnvironment(), std::move(files)});
  }

  QTemporaryDir _root;
  QString _appFolder;
};

TEST_F(PortableDetectorOnDisk, WritableFolderLeavesNoTestFileBehind) {
  EXPECT_TRUE(detector(Platform::linux).isPortable());
  EXPECT_EQ(detector(Platform::linux).getAppDirectory(), _appFolder);
  EXPECT_EQ(detector(Platform::linux).executableName(), "zovra");
  EXPECT_TRUE(detector(Platform::linux).isAppDirectoryWritable());
  // The writability probe must remove its file, so only the executable is left.
  EXPECT_EQ(QDir(_appFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"zovra"});
}

TEST_F(PortableDetectorOnDisk, ReadOnlyFolderOrItsParentIsNotWritable) {
  {
    test_support::ConsoleCapture console;
    EXPECT_FALSE(detector(Platform::linux, std::make_shared<ReadOnlyFolder>(_appFolder)).isAppDirectoryWritable());
    // The log names the probe file the detector tried to write, under the ".write_test_" prefix.
    EXPECT_TRUE(console.printed("App directory is not writable: Cannot write " + _appFolder.toStdString() + "/.write_test_"));
  }
  const QString parent = _appFolder.section(u'/', 0, -2);
  // On Linux the folders are swapped in the parent; the Windows script copies into the folder only.
  EXPECT_FALSE(detector(Platform::linux, std::make_shared<ReadOnlyFolder>(parent)).isAppDirectoryWritable());
  // The same read-only parent leaves a Windows copy writable.
  EXPECT_TRUE(detector(Platform::windows, std::make_shared<ReadOnlyFolder>(parent)).isAppDirectoryWritable());
}

TEST_F(PortableDetectorOnDisk, MissingExecutableCountsAsInstalled) {
  test_support::ConsoleCapture console;
  // No environment is needed on Linux; the executable does not exist.
  const PortableDetector missing({Platform::linux, _appFolder + "/gone", {}, UpdateFileSystem::real()});
  EXPECT_FALSE(missing.isPortable());
  // The failure is logged and the copy is treated as installed rather than portable.
  EXPECT_TRUE(console.printed("Error checking portable mode: "));
}

}  // namespace
}  // namespace zovra::app
