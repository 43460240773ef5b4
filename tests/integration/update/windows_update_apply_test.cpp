/*
 * Tests the Windows path of applying a portable update on the test machine by having the detector
 * report Windows. The fixture's portable copy and download server supply a signed, downloaded
 * package. Launches are only recorded, because SetUp turns real launches off. One test follows a
 * good apply up to the PowerShell command and the delayed exit under a manual clock. The other
 * makes the folder's writability probe fail and checks that nothing is written, launched or
 * exited.
 */
#include <chrono>

#include <QCryptographicHash>
#include <QFileInfo>
#include <gtest/gtest.h>

#include "app/services/update/apply_update_script.h"
#include "app/services/update/portable_update_exception.h"
#include "async/manual_scheduler.h"
#include "integration/update/update_fixture.h"
#include "support/console_capture.h"

namespace zovra::testing {
namespace {

using namespace std::chrono_literals;
using Platform = app::PortableDetector::Platform;

// The recorded launch arguments use backslashes, so the test's slashed paths are converted the
// same way before comparing.
QString backslashed(QString path) { return path.replace(u'/', u'\\'); }

// The Windows form hands the update to its script, which runs only on Windows: here it is
// followed up to PowerShell's launch, which is recorded and not performed.
class WindowsUpdateApply : public PortableCopyTest {
 protected:
  void SetUp() override {
    PortableCopyTest::SetUp();
    // Set after the fixture's SetUp, so every launch is still recorded but PowerShell is never
    // started.
    realLaunches = false;
  }
};

TEST_F(WindowsUpdateApply, WritesTheScriptBesideTheArchiveStartsPowerShellAndExitsAfterTheDelay) {
  auto updates = service(Platform::windows);
  const app::DownloadedUpdate update = download(*updates, zipPackage({{"zovra/zovra", "MZ"}}));
  // Installed after the download, so the download runs normally and only what
  // applyUpdateAndRestart schedules waits on advance.
  auto clock = std::make_shared<async::ManualScheduler>();
  async::ScopedScheduler scoped(clock);
  test_support::ConsoleCapture console;

  auto applying = updates->applyUpdateAndRestart(update);
  // The launch happens asynchronously, so the event loop runs until the recorder sees it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !launches.empty(); }));
  const QString script = QFileInfo(update.archivePath()).absolutePath() + "/apply_update.ps1";
  EXPECT_EQ(readFile(script), app::applyUpdateScript());
  EXPECT_TRUE(console.printed("Launching detached updater script: " + script.toStdString()));
  ASSERT_EQ(launches.size(), 1u);
  // The expected digest is computed from the archive as it lies on disk, and it must match the
  // -Sha256 argument.
  const QString sha256 = QCryptographicHash::hash(readFile(update.archivePath()), QCryptographicHash::Sha256).toHex();
  EXPECT_EQ(launches[0].program, "C:\\Windows\\System32\\WindowsPowerShell\\v1.0\\powershell.exe");
  EXPECT_EQ(launches[0].arguments,
            (QStringList{"-NoProfile", "-ExecutionPolicy", "Bypass", "-WindowStyle", "Hidden", "-File",
                         backslashed(script), "-TargetDir", backslashed(appFolder), "-ZipPath",
                         backslashed(update.archivePath()), "-ExeName", "zovra", "-AppPid", "4242",
                         "-ExpectedVersion", "0.3.8", "-Sha256", sha256}));
  // The script gives the verdict once this process has gone: until then the version counts as tried.
  EXPECT_TRUE(updates->failedBefore(kNewVersion));

  // One millisecond before kExitDelay no exit is recorded; the final millisecond brings exit code
  // 0.
  clock->advance(app::PortableUpdateService::kExitDelay - 1ms);
  EXPECT_FALSE(exitCode);
  clock->advance(1ms);
  EXPECT_EQ(exitCode, 0);
  EXPECT_FALSE(applying.isReady()) << "a successful apply never completes";
  EXPECT_EQ(readFile(appFolder + "/zovra"), executableScript("old")) << "the script, not the application, replaces files";
}

TEST_F(WindowsUpdateApply, AReadOnlyFolderWritesNoScriptAndStartsNothing) {
  auto updates = service(Platform::windows);
  const app::DownloadedUpdate update = download(*updates, zipPackage({{"zovra/zovra", "MZ"}}));
  // Only writes to paths containing this prefix fail, and failed writes keep failing, so every
  // attempt at the probe fails.
  files->failOn(FaultyFileSystem::Operation::write, appFolder + "/.write_test_");
  try {
    async::blockingWait(updates->applyUpdateAndRestart(update));
    FAIL() << "a read-only folder was accepted";
  } catch (const app::ReadOnlyStorageException& error) {
    EXPECT_EQ(error.message(), "The drive or directory is read-only. Updates cannot be written to this location.");
  }
  // The script would sit beside the archive, so its absence shows the apply stopped before any
  // script was written.
  EXPECT_FALSE(QFileInfo::exists(QFileInfo(update.archivePath()).absolutePath() + "/apply_update.ps1"));
  EXPECT_TRUE(launches.empty());
  EXPECT_FALSE(exitCode);
}

}  // namespace
}  // namespace zovra::testing
