/*
 * Exercises the Linux apply step of the portable updater on the PortableCopyTest fixture: a zip is
 * built, downloaded and verified through the service, then applied, and the outcome is read from
 * the application folder, the folder beside it, the recorded launches, the exit code and the
 * update log. Every refusal case checks the same end state through expectUntouched, which requires
 * the old executable, exactly the user's entries and no exit. FaultyFileSystem makes one chosen
 * operation on one path fail, and refuseLaunch makes the relaunch fail, so each step of the swap
 * can be made to fail. Remembered failures are checked through a second service built on the same
 * preferences file.
 */
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "app/services/update/portable_update_exception.h"
#include "integration/update/update_fixture.h"

namespace zovra::testing {
namespace {

// Helpers for applying a package and checking that a refused one left the installed copy as it
// was.
class LinuxUpdateInstall : public PortableCopyTest {
 protected:
  // The package as the publisher ships it: the application in a folder named like the
  // application folder, a launcher beside it.
  QByteArray nestedPackage() {
    // Each entry reads as path, content, mode, link target and a folder flag; the library is a
    // relative link to its versioned file.
    return zipPackage({{"zovra/", {}, 0, {}, true},
                       {"zovra/zovra", executableScript("new"), 0755},
                       {"zovra/VERSION", kPackageVersion},
                       {"zovra/lib/libzovra.so.1", "new library"},
                       {"zovra/lib/libzovra.so", {}, 0, "libzovra.so.1"},
                       {"zovra.desktop", "[Desktop Entry]"}});
  }

  // Applies the update and waits until the process would have ended; the failure message, if any.
  std::string apply(app::PortableUpdateService& updates, app::DownloadedUpdate update) {
    // The loop polls every 10 ms until the fixture records an exit or the future settles; a
    // successful apply ends in an exit, so blockingWait is only called on a future that is ready,
    // and a thrown PortableUpdateException becomes the returned message.
    auto applying = updates.applyUpdateAndRestart(std::move(update));
    try {
      while (!exitCode && !applying.isReady()) QTest::qWait(10);
      if (applying.isReady()) async::blockingWait(std::move(applying));
    } catch (const app::PortableUpdateException& error) {
      return error.message();
    }
    // An empty string means the apply reported no failure.
    return {};
  }

  // The application folder is exactly as the test left it, and nothing was left beside it.
  void expectUntouched(const QStringList& besideApplication = {"zovra"}) {
    // The old executable script must still be in place byte for byte.
    EXPECT_EQ(readFile(appFolder + "/zovra"), executableScript("old"));
    // The lookahead drops portable_update.log from the listing, since a failed attempt may leave
    // its log there, and only the user's two entries may remain.
    EXPECT_EQ(entriesOf(appFolder).filter(QRegularExpression("^(?!portable_update\\.log$)")),
              (QStringList{"notes.txt", "zovra"}));
    // The default expects only the application folder beside it; a caller passes more names when
    // the test placed other files there.
    EXPECT_EQ(entriesOf(rootPath + "/apps"), besideApplication) << "no staging folder is left beside it";
    EXPECT_FALSE(exitCode);
  }

  // One entry per log line, with empty lines skipped.
  QStringList logLines() const {
    return QString::fromUtf8(readFile(appFolder + "/portable_update.log")).split(u'\n', Qt::SkipEmptyParts);
  }
};

// A successful apply replaces the folder's content, keeps the user's extra file, puts the launcher
// beside the folder, removes the archive and restarts the new executable once with the arguments
// the old one had.
TEST_F(LinuxUpdateInstall, SwapsInTheNewVersionAndStartsItWithTheSameArguments) {
  auto updates = service();
  const app::DownloadedUpdate update = download(*updates, nestedPackage());
  // The archive path is read before the apply so its removal can be checked afterwards.
  const QString archive = update.archivePath();
  EXPECT_EQ(apply(*updates, update), "");

  EXPECT_EQ(exitCode, 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !startedLines("new").isEmpty(); }, 5000));
  // The argument with a space arrives as one argument, so the arguments are passed on without
  // being split again.
  EXPECT_EQ(startedLines("new"), (QStringList{"new", "--profile", "two words"}));
  EXPECT_TRUE(startedLines("old").isEmpty());
  ASSERT_EQ(launches.size(), 1u);
  EXPECT_EQ(launches[0].program, appFolder + "/zovra");
  EXPECT_EQ(launches[0].workingDirectory, appFolder);

  EXPECT_EQ(readFile(appFolder + "/lib/libzovra.so"), "new library");
  // The library link is recreated as a link and not copied as a file.
  EXPECT_TRUE(QFileInfo(appFolder + "/lib/libzovra.so").isSymLink());
  EXPECT_TRUE(QFileInfo(appFolder + "/zovra").isExecutable());
  EXPECT_EQ(readFile(appFolder + "/notes.txt"), "kept by the user") << "files the package lacks are carried over";
  EXPECT_EQ(readFile(rootPath + "/apps/zovra.desktop"), "[Desktop Entry]") << "the launcher goes beside the folder";
  EXPECT_FALSE(QFileInfo::exists(appFolder + "/zovra.desktop"));
  EXPECT_EQ(entriesOf(rootPath + "/apps"), (QStringList{"zovra", "zovra.desktop"}));
  EXPECT_FALSE(QFileInfo::exists(archive));

  const QStringList log = logLines();
  ASSERT_FALSE(log.isEmpty());
  // Every log line must start with a bracketed timestamp followed by a non-space character.
  const QRegularExpression line(R"(^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] \S)");
  for (const QString& entry : log) EXPECT_TRUE(line.match(entry).hasMatch()) << entry.toStdString();
  EXPECT_TRUE(log.filter("Relaunching application: " + appFolder + "/zovra").size() == 1);
  EXPECT_TRUE(log.first().contains("Updater started (PID 4242)"));
}

// A signed package that does not hold the version the feed promised (a mislabelled release, an
// old archive published again under a new number) would be offered again at every start.
TEST_F(LinuxUpdateInstall, APackageWithoutThePromisedVersionIsRefusedAndNotTriedAgainByItself) {
  // One refused package per row, with the reason the failure message must name.
  struct Row {
    const char* name;
    std::vector<ZipEntry> entries;
    std::string why;
  };
  const std::vector<Row> rows{
      {"the version before",
       {{"zovra/zovra", executableScript("new"), 0755}, {"zovra/VERSION", "0.3.7+5\n"}},
       "the package holds version \"0.3.7+5\", not 0.3.8 as the update feed announced"},
      {"a later version",
       {{"zovra/zovra", executableScript("new"), 0755}, {"zovra/VERSION", "0.3.9"}},
       "the package holds version \"0.3.9\", not 0.3.8 as the update feed announced"},
      {"no version", {{"zovra/zovra", executableScript("new"), 0755}}, "the package holds no VERSION file beside its executable"},
      {"no executable", {{"VERSION", kPackageVersion}, {"readme.txt", "new readme"}}, "the package does not hold zovra"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto updates = service();
    // Each row starts with no remembered failure, which the removal at the end of the previous row
    // provides.
    ASSERT_FALSE(updates->failedBefore(kNewVersion));
    const app::DownloadedUpdate update = download(*updates, zipPackage(row.entries));
    EXPECT_EQ(apply(*updates, update), "The update could not be applied: " + row.why + ". The current version was kept.");
    expectUntouched();
    EXPECT_TRUE(launches.empty());
    // Staging folders are named zovra_update_* under tmp, and none may remain after a refusal.
    EXPECT_TRUE(QDir(rootPath + "/tmp").entryList({"zovra_update_*"}, QDir::Dirs).isEmpty()) << "nothing is left behind";

    // The next start, with its own preferences store, remembers the failure; a later version is tried.
    auto nextStart = context();
    // A new UpdateAttempt over a fresh store on the same preferences file stands for the next
    // start of the application.
    nextStart.attempt = std::make_shared<app::UpdateAttempt>(
        std::make_shared<app::PreferencesStore>(preferencesPath()), kOwnVersion);
    const app::PortableUpdateService restarted(nextStart);
    EXPECT_TRUE(restarted.failedBefore(kNewVersion));
    // A build suffix on the failed version still counts as that version, while 0.3.9 is offered
    // again.
    EXPECT_TRUE(restarted.failedBefore("0.3.8+9"));
    EXPECT_FALSE(restarted.failedBefore("0.3.9"));
    // Removing the remembered failure keeps it from reaching the next row.
    async::blockingWait(preferences->remove(app::UpdateAttempt::kPreferenceKey));
  }
}

// Four entries point outside the folder: a parent-relative path, an absolute path, and two links
// whose targets climb out or are absolute; each must be refused before anything is written
// outside.
TEST_F(LinuxUpdateInstall, PackageEntriesThatLeaveTheFolderAreRefused) {
  const std::vector<std::vector<ZipEntry>> packages = {
      {{"zovra/zovra", executableScript("new"), 0755}, {"../escaped.txt", "outside"}},
      {{"zovra/zovra", executableScript("new"), 0755}, {"/tmp/absolute-zovra.txt", "outside"}},
      {{"zovra/zovra", executableScript("new"), 0755}, {"zovra/etc", {}, 0, "../../../etc"}},
      {{"zovra/zovra", executableScript("new"), 0755}, {"zovra/passwd", {}, 0, "/etc/passwd"}},
  };
  for (const auto& entries : packages) {
    auto updates = service();
    const app::DownloadedUpdate update = download(*updates, zipPackage(entries));
    const QString archive = update.archivePath();
    const std::string failure = apply(*updates, update);
    // rfind with position 0 is a starts-with check; the message must name the offending entry.
    EXPECT_EQ(failure.rfind("The update could not be applied: the entry \"", 0), 0u) << failure;
    EXPECT_TRUE(failure.ends_with(". The current version was kept.")) << failure;
    expectUntouched();
    EXPECT_FALSE(QFileInfo::exists(archive)) << "the failed attempt's download is removed";
    // The escaping entry must not exist at the root or beside the application folder.
    EXPECT_FALSE(QFileInfo::exists(rootPath + "/escaped.txt") || QFileInfo::exists(rootPath + "/apps/escaped.txt"));
    EXPECT_FALSE(QFileInfo::exists("/tmp/absolute-zovra.txt"));
    EXPECT_TRUE(launches.empty());
  }
}

// Each link looks inside on its own; followed one after another they climb out of the package
// to a program beside the application folder.
TEST_F(LinuxUpdateInstall, ChainedLinksThatClimbOutAreRefusedAndNothingOutsideChanges) {
  // The outside script is the program the chained links reach; running it would print its name,
  // which is checked below.
  writeFile(rootPath + "/apps/tool", executableScript("outside"));
  // The listing records path, permission bits in hex and size for the root and the folder beside
  // the application, skipping the download and preferences folders the run changes by itself.
  const auto listing = [this] {
    QStringList entries;
    for (const QString& folder : {rootPath, rootPath + "/apps"}) {
      for (const QFileInfo& entry : QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                                    QDir::NoDotAndDotDot,
                                                                QDir::Name)) {
        if (entry.fileName() == "tmp" || entry.fileName() == "settings") continue;  // downloads, preferences
        entries << entry.filePath() + QString(" %1 %2").arg(entry.permissions(), 0, 16).arg(entry.size());
      }
    }
    return entries;
  };
  // In the first package each link climbs one level from the one it names: l1 is zovra, l2 is the
  // package root, and l3 and l4 go further above it, so a/l4/tool leaves the package. The second
  // reaches the same place through d, which points at its own folder, and the third targets a file
  // in the package root beside the application folder.
  const std::vector<std::vector<ZipEntry>> packages = {
      {{"zovra/a/", {}, 0, {}, true},
       {"zovra/a/l1", {}, 0, ".."},
       {"zovra/a/l2", {}, 0, "l1/.."},
       {"zovra/a/l3", {}, 0, "l2/.."},
       {"zovra/a/l4", {}, 0, "l3/.."},
       {"zovra/zovra", {}, 0, "a/l4/tool"}},
      // The same climb, with the link it goes through made after the one that uses it.
      {{"zovra/zovra", {}, 0, "d/d/../../../tool"}, {"zovra/d", {}, 0, "."}},
      // A link into the package's root, outside what becomes the application folder.
      {{"zovra/zovra", {}, 0, "../zovra.sh"}, {"zovra.sh", executableScript("root"), 0755}},
  };
  for (std::size_t i = 0; i < packages.size(); ++i) {
    SCOPED_TRACE(i);
    const QStringList before = listing();
    auto updates = service();
    const app::DownloadedUpdate update = download(*updates, zipPackage(packages[i]));
    const std::string failure = apply(*updates, update);
    EXPECT_EQ(failure.rfind("The update could not be applied: ", 0), 0u) << failure;
    EXPECT_TRUE(failure.ends_with(". The current version was kept.")) << failure;
    // The outside tool is expected beside the application folder as well.
    expectUntouched({"tool", "zovra"});
    // An equal listing shows that no mode or size outside changed, even where a link led there.
    EXPECT_EQ(listing(), before);
    EXPECT_TRUE(launches.empty());
    EXPECT_TRUE(startedLines("outside").isEmpty());
  }
  // Modes are never set through a link.
  ASSERT_TRUE(QFile::link(rootPath + "/apps/tool", rootPath + "/tool-link"));
  files->makeExecutable(rootPath + "/tool-link");
  EXPECT_FALSE(QFileInfo(rootPath + "/apps/tool").permissions() & QFile::ExeOwner);
}

// A copy failure on the user's file, a rename failure on the folder move and a refused relaunch
// must each end with the old version back and the download removed.
TEST_F(LinuxUpdateInstall, AFailureAtAnyStepPutsTheCurrentVersionBack) {
  struct Case {
    const char* name;
    FaultyFileSystem::Operation operation;
    QString path;
    bool refuseLaunch;
  };
  const Case cases[] = {
      {"carrying a file over", FaultyFileSystem::Operation::copy, "notes.txt", false},
      {"moving the new version into place", FaultyFileSystem::Operation::rename, "/apps/zovra", false},
      {"starting the new version", FaultyFileSystem::Operation::none, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The fault is cleared before the download and set only after it, so only the apply meets it.
    files->failOn(FaultyFileSystem::Operation::none, {});
    auto updates = service();
    const app::DownloadedUpdate update = download(*updates, nestedPackage());
    files->failOn(c.operation, c.path);
    refuseLaunch = c.refuseLaunch;
    // Launches are cleared so each case sees only its own relaunch attempt.
    launches.clear();
    const std::string failure = apply(*updates, update);
    EXPECT_EQ(failure.rfind("The update could not be applied: ", 0), 0u) << failure;
    EXPECT_TRUE(failure.ends_with(". The current version was kept.")) << failure;
    expectUntouched();
    EXPECT_FALSE(QFileInfo::exists(update.archivePath())) << "the failed attempt's download is removed";
    // The failure must leave at least one timestamped ERROR line in the log.
    EXPECT_EQ(logLines().filter(QRegularExpression(R"(^\[[^]]+\] ERROR: )")).size() >= 1, true);
  }
}

// A failing write of the probe file in the application folder ends the apply with the read-only
// message, before the log or any staged file is written.
TEST_F(LinuxUpdateInstall, AReadOnlyFolderIsRefusedBeforeAnythingIsWritten) {
  auto updates = service();
  const app::DownloadedUpdate update = download(*updates, nestedPackage());
  files->failOn(FaultyFileSystem::Operation::write, appFolder + "/.write_test_");
  EXPECT_EQ(apply(*updates, update), app::ReadOnlyStorageException::kMessage);
  expectUntouched();
  EXPECT_FALSE(QFileInfo::exists(appFolder + "/portable_update.log"));
}

// The archive is replaced after its download, so the signature check at apply time fails and
// nothing is unpacked or logged.
TEST_F(LinuxUpdateInstall, AnArchiveChangedAfterItsDownloadIsNeverUnpacked) {
  auto updates = service();
  const app::DownloadedUpdate update = download(*updates, nestedPackage());
  writeFile(update.archivePath(), zipPackage({{"zovra/zovra", executableScript("evil"), 0755}}));
  EXPECT_EQ(apply(*updates, update), "The downloaded update could not be verified: its signature does not match");
  expectUntouched();
  EXPECT_FALSE(QFileInfo::exists(appFolder + "/portable_update.log"));
}

}  // namespace
}  // namespace zovra::testing
