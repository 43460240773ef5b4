/*
 * Renders PortableUpdateScreen in each update state and checks what a user sees. That covers the
 * figures label, the progress bar value and its turning, which of the progress and notice parts is
 * visible, the notice text, icon and tint, and what the buttons do. The fixture builds the screen
 * with the running version "0.3.7", the package, the update service, a recording window control
 * and a close callback, and keeps it in shown. Children are looked up by object name, so renaming
 * those widgets breaks these tests.
 */
#include <memory>
#include <optional>
#include <string>

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "app/features/portable_update/portable_update_screen.h"
#include "app/services/update/portable_update_exception.h"
#include "app/widgets/button.h"
#include "app/widgets/notice.h"
#include "app/widgets/spinner.h"
#include "integration/update/update_fixture.h"
#include "support/recording_window_control.h"
#include "support/screen_pictures.h"

// The portable-update screen under a real X server, driven by the real controller and update
// service against a download server on 127.0.0.1; every state is rendered to screens/.
namespace zovra::testing {
namespace {

using app::PortableUpdateScreen;
using app::UpdateState;
namespace texts = app::portable_update_texts;

constexpr qsizetype kHalf = 1572864;
constexpr qsizetype kWhole = 3145728;

QByteArray bytes(qsizetype size) { return QByteArray(size, 'z'); }

class PortableUpdateScreenTest : public PortableCopyTest {
 protected:
  // A download left running by a screen that is gone ends before its folders do.
  void TearDown() override {
    shown.reset();
    PortableCopyTest::TearDown();
    // Lets events left over from the ended download run before the next test.
    QTest::qWait(100);
  }

  std::unique_ptr<PortableUpdateScreen> build(const QString& path, std::optional<QString> signature) {
    // "0.3.7" is the running version, shown left of the arrow in UpdateVersions.
    return std::make_unique<PortableUpdateScreen>("0.3.7", packageAt(path, std::move(signature)), service(), window,
                                                  [this](int code) { closedWith = code; });
  }

  // Builds the screen as the window's whole content and shows it.
  PortableUpdateScreen& show(const QString& path, std::optional<QString> signature) {
    // Replaces and destroys any earlier screen, so one test can show a second download.
    shown = build(path, std::move(signature));
    shown->resize(800, 600);
    shown->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(shown.get()));
    return *shown;
  }

  bool reached(UpdateState state, int milliseconds = 5000) {
    // Checks shown first, because a test may have reset it.
    return QTest::qWaitFor([&] { return shown && shown->status().state == state; }, milliseconds);
  }

  template <typename T>
  T* find(const char* name) const {
    return shown->findChild<T*>(QString::fromLatin1(name));
  }

  QString figuresShown() const { return find<QLabel>("UpdateFigures")->text(); }
  // nullopt means the bar has no value, which the tests pair with isTurning for the indeterminate
  // state.
  std::optional<double> barShown() const { return find<app::ProgressBar>("UpdateProgress")->value(); }
  app::Notice* notice() const { return find<app::Notice>("UpdateNotice"); }

  void click(const char* button) { QTest::mouseClick(find<app::Button>(button), Qt::LeftButton); }

  bool picture(const std::string& name) {
    return test_support::showsSomething(test_support::saveScreen(*shown, "portable-update-" + name));
  }

  // Only the part of the card for the current state is shown.
  void expectOnlyPage(const char* visibleChild) const {
    // Passing "" expects both parts hidden, as while applying.
    for (const char* name : {"UpdateProgress", "UpdateNotice"}) {
      EXPECT_EQ(find<QWidget>(name)->isVisible(), std::string(name) == visibleChild) << name;
    }
  }

  std::shared_ptr<test_support::RecordingWindowControl> window =
      std::make_shared<test_support::RecordingWindowControl>();
  std::unique_ptr<PortableUpdateScreen> shown;
  std::optional<int> closedWith;
};

TEST_F(PortableUpdateScreenTest, BeforeItIsShownItWaitsAndItsFirstDrawingIsAlreadyTheDownload) {
  server.answer("/update.zip", {.silent = true});
  shown = build("/update.zip", QString("c2ln"));
  shown->resize(800, 600);
  // Lays out without showing, so the initial state can be grabbed before any download starts.
  shown->layout()->activate();
  EXPECT_EQ(shown->status().state, UpdateState::initial);
  const QImage initial = shown->grab().toImage();
  ASSERT_TRUE(test_support::showsSomething(initial));
  test_support::savePicture(initial, "portable-update-initial");
  EXPECT_EQ(server.requests("/update.zip"), 0);

  // Showing starts the download, and the state has already changed when show() returns.
  shown->show();
  EXPECT_EQ(shown->status().state, UpdateState::downloading) << "before anything is drawn";
  // "0 MB" before any byte arrives and with no percentage.
  EXPECT_EQ(figuresShown(), "0 MB");
  EXPECT_EQ(barShown(), std::nullopt) << "indeterminate until the first piece";
  ASSERT_TRUE(QTest::qWaitForWindowExposed(shown.get()));
  expectOnlyPage("UpdateProgress");
  EXPECT_TRUE(find<app::ProgressBar>("UpdateProgress")->isTurning());
  EXPECT_EQ(find<QLabel>("UpdateVersions")->text(), QString::fromUtf8("v0.3.7 \u2192 v0.3.8"));
  EXPECT_TRUE(picture("downloading-start"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return server.requests("/update.zip") == 1; }, 5000));
}

TEST_F(PortableUpdateScreenTest, FiguresAndBarFollowTheDownloadWithAndWithoutASize) {
  // The server stops at half the announced length, so the screen holds at 50%.
  server.answer("/half.zip", {.status = 200, .body = bytes(kWhole), .stallAfter = kHalf});
  show("/half.zip", QString("c2ln"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown->status().received == kHalf; }, 5000));
  EXPECT_EQ(figuresShown(), "50% (1.5 MB / 3.0 MB)");
  EXPECT_EQ(barShown(), 0.5);
  EXPECT_FALSE(find<app::ProgressBar>("UpdateProgress")->isTurning());
  EXPECT_TRUE(picture("downloading-half"));

  // Without an announced length the figures show only bytes received: 12897485 / 1048576 is about
  // 12.30, shown as "12.3 MB".
  constexpr qsizetype kUnannounced = 12897485;
  server.answer("/unsized.zip",
                {.status = 200, .body = bytes(kUnannounced), .announceLength = false, .stallAfter = kUnannounced});
  // Replaces the first screen, and with it the stalled download.
  show("/unsized.zip", QString("c2ln"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown->status().received == kUnannounced; }, 10000));
  EXPECT_EQ(figuresShown(), "12.3 MB");
  EXPECT_EQ(barShown(), std::nullopt);
  EXPECT_TRUE(find<app::ProgressBar>("UpdateProgress")->isTurning());
  EXPECT_TRUE(picture("downloading-no-size"));
}

TEST_F(PortableUpdateScreenTest, AVerifiedPackageIsAppliedWhileTheScreenSaysSoAndTheNewVersionStarts) {
  const QByteArray package = zipPackage({{"zovra/zovra", executableScript("new"), 0755},
                                         {"zovra/VERSION", kPackageVersion},
                                         {"zovra/padding.bin", QByteArray(200000, 'x')}});
  server.answer("/update.zip", {200, package, true, 4});
  show("/update.zip", publisher->sign(package));
  // The app exits with code 0 to hand over to the new version.
  ASSERT_TRUE(QTest::qWaitFor([&] { return exitCode.has_value(); }, 5000));
  EXPECT_EQ(exitCode, 0);
  // The screen stays on applying, with neither the progress nor the notice part visible.
  EXPECT_EQ(shown->status().state, UpdateState::applying);
  expectOnlyPage("");
  EXPECT_TRUE(picture("applying"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !startedLines("new").isEmpty(); }, 5000));
  // The exit does not go through the close callback.
  EXPECT_FALSE(closedWith);
}

// The version was tried at an earlier start and did not arrive: the screen says so, removes
// what that attempt left, and downloads only when asked.
TEST_F(PortableUpdateScreenTest, AVersionThatFailedBeforeWaitsForRetry) {
  // Records this version as already attempted, so the screen starts in error without downloading.
  async::blockingWait(preferences->writeString(app::UpdateAttempt::kPreferenceKey, kNewVersion));
  // A leftover staging folder that the screen must remove.
  ASSERT_TRUE(QDir(rootPath + "/tmp").mkpath("zovra_update_left/staging"));
  show("/update.zip", QString("c2ln"));
  EXPECT_EQ(shown->status().state, UpdateState::error);
  expectOnlyPage("UpdateNotice");
  EXPECT_EQ(notice()->text(),
            "Update failed:\nVersion 0.3.8 could not be installed when it was last tried, so it is not tried again "
            "automatically. Retry to try once more, or download the latest release manually.");
  EXPECT_EQ(notice()->tint(), app::Theme::darkTheme().error);
  EXPECT_TRUE(picture("not-tried-again"));
  EXPECT_TRUE(QDir(rootPath + "/tmp").entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
  // Gives a late request time to show up before the count is checked.
  QTest::qWait(100);
  EXPECT_EQ(server.requests("/update.zip"), 0);

  click("UpdateRetry");
  EXPECT_EQ(shown->status().state, UpdateState::downloading);
  ASSERT_TRUE(reached(UpdateState::error));
  EXPECT_EQ(server.requests("/update.zip"), 1);
}

TEST_F(PortableUpdateScreenTest, AReadOnlyFolderIsShownInAmberAndRetryChecksTheFolderFirst) {
  files->failOn(FaultyFileSystem::Operation::write, appFolder + "/.write_test_");
  // Nothing answers "/missing.zip", so once the folder is writable the download fails with 404.
  show("/missing.zip", QString("c2ln"));
  EXPECT_EQ(shown->status().state, UpdateState::readOnlyError);
  expectOnlyPage("UpdateNotice");
  EXPECT_EQ(notice()->text(), texts::kReadOnly);
  EXPECT_EQ(notice()->icon(), app::Icon::lock);
  EXPECT_EQ(notice()->tint(), app::Theme::darkTheme().amber);
  EXPECT_TRUE(picture("read-only"));

  // Retry checks the folder again and stays read-only.
  click("UpdateRetry");
  EXPECT_EQ(shown->status().state, UpdateState::readOnlyError) << "still read-only";
  EXPECT_EQ(server.requests("/missing.zip"), 0);

  files->failOn(FaultyFileSystem::Operation::none, {});
  click("UpdateRetry");
  EXPECT_EQ(shown->status().state, UpdateState::downloading);
  ASSERT_TRUE(reached(UpdateState::error));
  EXPECT_EQ(server.requests("/missing.zip"), 1);

  click("UpdateClose");
  EXPECT_EQ(closedWith, 0);
}

TEST_F(PortableUpdateScreenTest, AFailureIsShownInRedAndRetryDownloadsTheWholePackageAgain) {
  const QString path = "/releases/1.3.0/zovra-1.3.0-windows-portable.zip";
  const QByteArray package = zipPackage({{"zovra/zovra", executableScript("new"), 0755}});
  show(path, publisher->sign(package));
  ASSERT_TRUE(reached(UpdateState::error));
  expectOnlyPage("UpdateNotice");
  const QString failure = "Failed to download update (HTTP 404) from " + server.url(path);
  EXPECT_EQ(notice()->text(), "Update failed:\n" + failure);
  EXPECT_EQ(notice()->icon(), app::Icon::error);
  EXPECT_EQ(notice()->tint(), app::Theme::darkTheme().error);
  // The long address wraps inside the card instead of widening it.
  EXPECT_LE(notice()->width(), 480) << "the long address wraps inside the card";
  EXPECT_TRUE(picture("error"));

  // Retry goes straight to the download; the updater then finds the folder read-only itself.
  server.answer(path, {.status = 200, .body = package, .pieces = 3});
  // The fault is set after the first failure, so retry goes straight to the download and the
  // updater meets the read-only folder.
  files->failOn(FaultyFileSystem::Operation::write, appFolder + "/.write_test_");
  click("UpdateRetry");
  EXPECT_EQ(shown->status().state, UpdateState::downloading);
  // Retry resets the figures to zero.
  EXPECT_EQ(figuresShown(), "0 MB") << "from the start";
  ASSERT_TRUE(reached(UpdateState::readOnlyError));
  // The second request is the retry's fresh download.
  EXPECT_EQ(server.requests(path), 2);
  EXPECT_EQ(notice()->text(), app::ReadOnlyStorageException::kMessage);
  EXPECT_EQ(notice()->icon(), app::Icon::lock);
  EXPECT_TRUE(picture("read-only-updater"));
  EXPECT_FALSE(exitCode);

  click("UpdateClose");
  EXPECT_EQ(closedWith, 0);
}

TEST_F(PortableUpdateScreenTest, WhatTheDownloadReportsAfterTheScreenIsGoneIsIgnored) {
  const QByteArray package = zipPackage({{"zovra/zovra", executableScript("new"), 0755},
                                         {"zovra/padding.bin", bytes(400000)}});
  server.answer("/update.zip", {.status = 200, .body = package, .pieces = 20});
  show("/update.zip", publisher->sign(package));
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown->status().received > 0; }, 5000));
  // Destroyed after the first bytes arrive; the download continues, but what it reports goes
  // nowhere.
  shown.reset();
  // The rest of the verified package still arrives: no figures, and nothing is applied.
  QTest::qWait(500);
  EXPECT_FALSE(exitCode);
  // Nothing is launched, and the new version never starts.
  EXPECT_TRUE(launches.empty());
  EXPECT_TRUE(startedLines("new").isEmpty());
}

TEST_F(PortableUpdateScreenTest, TheWindowLeavesTheTopAndADoubleClickMaximisesOrRestoresIt) {
  server.answer("/update.zip", {.silent = true});
  show("/update.zip", QString("c2ln"));
  // setAlwaysOnTop is turned off twice, once when the screen is built and once when it is shown.
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->calls.size() >= 2; }, 2000));
  EXPECT_EQ(window->calls[0], "setAlwaysOnTop off") << "when built";
  EXPECT_EQ(window->calls[1], "setAlwaysOnTop off") << "when shown";
  const std::size_t start = window->calls.size();
  // A double click in the area first asks whether the window is maximised. The recorded order then
  // shows maximize as the next call.
  QTest::mouseDClick(find<QWidget>("PortableUpdateArea"), Qt::LeftButton, {}, QPoint(20, 20));
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->calls.size() >= start + 2; }, 2000));
  EXPECT_EQ(window->calls[start], "isMaximized");
  EXPECT_EQ(window->calls[start + 1], "maximize");
}

}  // namespace
}  // namespace zovra::testing
