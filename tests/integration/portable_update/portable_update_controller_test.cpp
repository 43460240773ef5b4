/*
 * Exercises PortableUpdateController without its widget and reads every status it reports through
 * the onChanged callback. The fixture builds a controller on the update service and a package at a
 * path on the test download server, with an optional signature. It records each status in seen and
 * the close code in closedWith. The tests drive start, retry and close, then check the sequence of
 * states, the messages, the download request counts and whether the updater exited or launched
 * anything.
 */
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "app/features/portable_update/portable_update_controller.h"
#include "app/services/update/portable_update_exception.h"
#include "integration/update/update_fixture.h"

namespace zovra::testing {
namespace {

using app::PortableUpdateController;
using app::PortableUpdateStatus;
using app::UpdateState;

class PortableUpdateScreenLogic : public PortableCopyTest {
 protected:
  std::unique_ptr<PortableUpdateController> controller(const QString& path, std::optional<QString> signature) {
    auto made = std::make_unique<PortableUpdateController>(service(), packageAt(path, std::move(signature)),
                                                           [this](int code) { closedWith = code; });
    // The raw pointer is valid only while the controller lives. Each change appends its current
    // status, so seen.back() is always the latest.
    made->setOnChanged([this, screen = made.get()] { seen.push_back(screen->status()); });
    return made;
  }

  bool reached(UpdateState state) {
    // Only the latest reported state counts; an earlier visit to the state does not satisfy the
    // wait.
    return QTest::qWaitFor([&] { return !seen.empty() && seen.back().state == state; }, 5000);
  }

  std::vector<PortableUpdateStatus> seen;
  std::optional<int> closedWith;
};

TEST_F(PortableUpdateScreenLogic, DownloadsWithFiguresThenAppliesAndEnds) {
  const QByteArray package = zipPackage({{"zovra/zovra", executableScript("new"), 0755},
                                         {"zovra/VERSION", kPackageVersion},
                                         {"zovra/padding.bin", QByteArray(200000, 'x')}});
  server.answer("/update.zip", {200, package, true, 4});
  auto screen = controller("/update.zip", publisher->sign(package));
  screen->start();
  ASSERT_FALSE(seen.empty());
  // The first report is already downloading with zero figures.
  EXPECT_EQ(seen.front(), (PortableUpdateStatus{UpdateState::downloading, 0, 0, 0, {}})) << "no initial drawing is left";
  ASSERT_TRUE(QTest::qWaitFor([&] { return exitCode.has_value(); }, 5000));
  EXPECT_EQ(exitCode, 0);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !startedLines("new").isEmpty(); }, 5000));
  EXPECT_EQ(seen.back().state, UpdateState::applying);
  EXPECT_EQ(seen.back().received, package.size());
  // After the whole body arrives, received equals the total, so the figures read 100%.
  EXPECT_EQ(app::portable_update_texts::figures(seen.back()),
            "100% (" + app::portable_update_texts::formatBytes(package.size()) + " / " +
                app::portable_update_texts::formatBytes(package.size()) + ")");
  // Progress is reported several times while the download runs.
  EXPECT_GE(std::count_if(seen.begin(), seen.end(), [](const auto& s) { return s.state == UpdateState::downloading; }), 3);
}

TEST_F(PortableUpdateScreenLogic, RetryAfterAFailureDownloadsAgainFromTheStart) {
  // No answer is set for the path, so the download fails with 404.
  auto screen = controller("/update.zip", QString("c2ln"));
  screen->start();
  ASSERT_TRUE(reached(UpdateState::error));
  const std::string expected = "Failed to download update (HTTP 404) from " + server.url("/update.zip").toStdString();
  EXPECT_EQ(seen.back().message.toStdString(), expected);
  EXPECT_EQ(app::portable_update_texts::notice(seen.back()).toStdString(), "Update failed:\n" + expected);

  const QByteArray package = zipPackage({{"zovra/zovra", executableScript("new"), 0755}});
  // A package now arrives, but "c2ln" is not the publisher's signature, so verification fails.
  server.answer("/update.zip", {200, package});
  // Cleared so that seen.front() is the first report of the retry.
  seen.clear();
  screen->retry();
  ASSERT_TRUE(reached(UpdateState::error));
  EXPECT_EQ(seen.front(), (PortableUpdateStatus{UpdateState::downloading, 0, 0, 0, {}}));
  EXPECT_EQ(seen.back().message, "The downloaded update could not be verified: its signature does not match");
  // Retry downloads again from the start, which makes two requests.
  EXPECT_EQ(server.requests("/update.zip"), 2);

  screen->close();
  EXPECT_EQ(closedWith, 0);
}

TEST_F(PortableUpdateScreenLogic, AReadOnlyFolderWaitsForRetryAndChecksAgain) {
  // Makes the write probe in the app folder fail, so start stops before any request.
  files->failOn(FaultyFileSystem::Operation::write, appFolder + "/.write_test_");
  auto screen = controller("/update.zip", QString("c2ln"));
  screen->start();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].state, UpdateState::readOnlyError);
  EXPECT_EQ(seen[0].message, app::portable_update_texts::kReadOnly);
  // Retry repeats the folder check and adds one more read-only report without downloading.
  screen->retry();
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen.back().state, UpdateState::readOnlyError);
  EXPECT_EQ(server.requests("/update.zip"), 0);

  // Operation::none clears the fault.
  files->failOn(FaultyFileSystem::Operation::none, {});
  screen->retry();
  // The folder is writable now, so retry reaches the download, which fails with 404.
  EXPECT_EQ(seen.back().state, UpdateState::downloading);
  ASSERT_TRUE(reached(UpdateState::error));
  EXPECT_EQ(server.requests("/update.zip"), 1);
}

TEST_F(PortableUpdateScreenLogic, TheUpdatersReadOnlyFindingShowsItsOwnMessage) {
  const QByteArray package = zipPackage({{"zovra/zovra", executableScript("new"), 0755}});
  auto screen = controller("/update.zip", publisher->sign(package));
  // This first start fails with 404, since no answer is set yet.
  screen->start();
  ASSERT_TRUE(reached(UpdateState::error));
  // Retry after a failure goes straight to the download; the updater then finds the folder read-only.
  server.answer("/update.zip", {200, package});
  files->failOn(FaultyFileSystem::Operation::write, appFolder + "/.write_test_");
  screen->retry();
  ASSERT_TRUE(reached(UpdateState::readOnlyError));
  // The updater's own message, not the controller's kReadOnly text.
  EXPECT_EQ(seen.back().message, app::ReadOnlyStorageException::kMessage);
  EXPECT_FALSE(exitCode);
}

TEST_F(PortableUpdateScreenLogic, NothingIsReportedOnceTheScreenIsGone) {
  const QByteArray package = zipPackage({{"zovra/zovra", executableScript("new"), 0755}});
  // The server stops sending after 100 bytes.
  server.answer("/update.zip", {.status = 200, .body = package, .stallAfter = 100});
  auto screen = controller("/update.zip", publisher->sign(package));
  screen->start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return seen.back().received == 100; }, 5000));
  const std::size_t reports = seen.size();
  // The controller is destroyed mid-download. Closing the server then ends the request, and its
  // outcome must not be reported.
  screen.reset();
  server.closeAll();
  QTest::qWait(100);
  EXPECT_EQ(seen.size(), reports);
  EXPECT_FALSE(exitCode);
  EXPECT_TRUE(launches.empty());
}

}  // namespace
}  // namespace zovra::testing
