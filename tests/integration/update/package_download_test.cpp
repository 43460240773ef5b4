/*
 * Tests PortableUpdateService::downloadZip against a ScriptedHttpServer: progress reports,
 * redirects, bodies without a length, the failure messages, signature checks made before any
 * request, the stall, time and size limits, and the download folders left under tmp. failureOf
 * turns each outcome into a message, and every progress call is stored in figures as fraction,
 * received bytes and total. Stall timing runs on a ManualScheduler, and the other limits are set
 * small through a copied context.
 */
#include <chrono>
#include <cstdint>
#include <optional>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "app/services/update/portable_update_exception.h"
#include "async/manual_scheduler.h"
#include "integration/update/update_fixture.h"

namespace zovra::testing {
namespace {

using namespace std::chrono_literals;
using Figures = std::tuple<double, std::int64_t, std::int64_t>;

// A repeating, non-uniform byte pattern, so a cut or shifted body differs from the package; for
// example byte 2 is 262 % 251 = 11.
QByteArray packageBytes(qsizetype size) {
  QByteArray bytes(size, Qt::Uninitialized);
  for (qsizetype i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131) % 251);
  return bytes;
}

// Builds downloads from a feed path, a signature and an optional length the feed announces.
class PackageDownload : public PortableCopyTest {
 protected:
  // The download's failure message; empty when it did not fail.
  std::string failureOf(app::PortableUpdateService& updates, const QString& path, std::optional<QString> signature,
                        std::optional<std::int64_t> length = std::nullopt) {
    // Every progress call is appended to figures, so a test can check what was reported before a
    // failure.
    try {
      async::blockingWait(updates.downloadZip([this](double p, std::int64_t r, std::int64_t t) { figures.emplace_back(p, r, t); },
                                              packageAt(path, signature, length)));
    } catch (const app::PortableUpdateException& error) {
      return error.message();
    }
    return {};
  }

  // Names of the download folders under tmp; none should remain after a failed download.
  QStringList downloadFolders() const { return QDir(rootPath + "/tmp").entryList(QDir::Dirs | QDir::NoDotAndDotDot); }

  // Each entry is one progress call: fraction, received bytes, total bytes.
  std::vector<Figures> figures;
};

// The body comes in 4 pieces with its length announced, so each report must carry the full total
// and a growing count.
TEST_F(PackageDownload, WritesTheVerifiedPackageAndReportsEveryPiece) {
  const QByteArray package = packageBytes(300000);
  server.answer("/update.zip", {200, package, true, 4});
  auto updates = service();
  const app::DownloadedUpdate update = async::blockingWait(updates->downloadZip(
      [this](double p, std::int64_t r, std::int64_t t) { figures.emplace_back(p, r, t); },
      packageAt("/update.zip", publisher->sign(package))));

  EXPECT_EQ(readFile(update.archivePath()), package);
  EXPECT_TRUE(update.archivePath().startsWith(rootPath + "/tmp/zovra_update_"));
  EXPECT_TRUE(update.archivePath().endsWith("/update.zip"));
  ASSERT_GE(figures.size(), 2u);
  for (std::size_t i = 0; i < figures.size(); ++i) {
    const auto [progress, received, total] = figures[i];
    EXPECT_EQ(total, package.size());
    // The fraction is received over the package size, for example 150000 of 300000 gives 0.5.
    EXPECT_DOUBLE_EQ(progress, static_cast<double>(received) / static_cast<double>(package.size()));
    if (i > 0) {
      // Reports must grow strictly; a repeated count would fail here.
      EXPECT_GT(received, std::get<1>(figures[i - 1]));
    }
  }
  // The last report is the whole package at fraction 1.0.
  EXPECT_EQ(figures.back(), Figures(1.0, package.size(), package.size()));
}

TEST_F(PackageDownload, FollowsARedirectToThePackage) {
  const QByteArray package = packageBytes(50000);
  // The 302 body is not the package; the download must follow the location and report only the
  // package's bytes.
  server.answer("/latest.zip", {.status = 302, .body = "moved", .location = server.url("/update.zip").toLatin1()});
  server.answer("/update.zip", {200, package, true, 2});
  auto updates = service();
  EXPECT_EQ(failureOf(*updates, "/latest.zip", publisher->sign(package)), "");
  EXPECT_EQ(std::get<1>(figures.back()), package.size());
  for (const auto& [progress, received, total] : figures) EXPECT_EQ(total, package.size());
}

// With no length announced, both total and fraction are reported as 0 while the byte count still
// grows to the whole package.
TEST_F(PackageDownload, WithoutAnnouncedSizeProgressStaysZeroWhileBytesGrow) {
  const QByteArray package = packageBytes(200000);
  server.answer("/update.zip", {200, package, false, 4});
  auto updates = service();
  EXPECT_EQ(failureOf(*updates, "/update.zip", publisher->sign(package)), "");
  ASSERT_GE(figures.size(), 2u);
  for (const auto& [progress, received, total] : figures) {
    EXPECT_EQ(progress, 0.0);
    EXPECT_EQ(total, 0);
  }
  EXPECT_EQ(std::get<1>(figures.back()), package.size());
}

TEST_F(PackageDownload, FailuresNameTheirCause) {
  const QByteArray package = packageBytes(100000);
  server.answer("/update.zip", {200, package});
  server.answer("/cut.zip", {200, package, true, 2, 50000});
  auto updates = service();

  // A 404 names the status and the address, and no folder is created for it.
  EXPECT_EQ(failureOf(*updates, "/missing.zip", publisher->sign(package)),
            "Failed to download update (HTTP 404) from " + server.url("/missing.zip").toStdString());
  EXPECT_TRUE(downloadFolders().isEmpty()) << "nothing is written for a refused download";

  // The cut body fails with a download message whose cause depends on how the cut is met, so only
  // the prefix is checked.
  EXPECT_EQ(failureOf(*updates, "/cut.zip", publisher->sign(package)).rfind("Failed to download update (", 0), 0u);

  // A signature over other bytes, one made with another key and text that is not base64 each fail
  // verification with their own reason.
  EXPECT_EQ(failureOf(*updates, "/update.zip", publisher->sign(packageBytes(99))),
            "The downloaded update could not be verified: its signature does not match");
  EXPECT_EQ(failureOf(*updates, "/update.zip", stranger->sign(package)),
            "The downloaded update could not be verified: its signature does not match");
  EXPECT_EQ(failureOf(*updates, "/update.zip", QString("not base64!")),
            "The downloaded update could not be verified: its signature in the update feed is not base64 text");
}

// An absent signature and a blank one are both refused before any request reaches the server.
TEST_F(PackageDownload, RefusesBeforeAnyRequestWithoutASignature) {
  server.answer("/update.zip", {200, packageBytes(1000)});
  auto updates = service();
  for (const std::optional<QString>& signature : {std::optional<QString>(), std::optional<QString>("  ")}) {
    EXPECT_EQ(failureOf(*updates, "/update.zip", signature),
              "The downloaded update could not be verified: the update feed publishes no signature for " +
                  server.url("/update.zip").toStdString());
  }
  EXPECT_EQ(server.requests("/update.zip"), 0);
}

// Clearing the public key makes every package fail verification, even one the publisher signed.
TEST_F(PackageDownload, WithoutTheKeyNothingVerifies) {
  const QByteArray package = packageBytes(1000);
  server.answer("/update.zip", {200, package});
  auto unkeyed = context();
  unkeyed.publicKeyPem.clear();
  app::PortableUpdateService updates(unkeyed);
  EXPECT_EQ(failureOf(updates, "/update.zip", publisher->sign(package)),
            "The downloaded update could not be verified: this copy carries no update signing key");
}

// The server stops after 30000 bytes; the test waits until that count is reported, then steps the
// clock to 1 ms short of the stall limit and then to it.
TEST_F(PackageDownload, AStalledDownloadFailsAtTheStallLimit) {
  auto clock = std::make_shared<async::ManualScheduler>();
  async::ScopedScheduler scoped(clock);
  const QByteArray package = packageBytes(100000);
  server.answer("/update.zip", {.status = 200, .body = package, .stallAfter = 30000});
  auto updates = service();
  auto downloading = updates->downloadZip(
      [this](double p, std::int64_t r, std::int64_t t) { figures.emplace_back(p, r, t); },
      packageAt("/update.zip", publisher->sign(package)));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !figures.empty() && std::get<1>(figures.back()) == 30000; }));
  clock->advance(app::DownloadLimits{}.stall - 1ms);
  // The real 20 ms wait lets pending events run, so the download must still be alive at 1 ms
  // before the limit.
  QTest::qWait(20);
  clock->advance(1ms);
  try {
    async::blockingWait(std::move(downloading));
    FAIL() << "a stalled download completed";
  } catch (const app::PortableUpdateException& error) {
    EXPECT_EQ(error.message(), "Failed to download update (no data for 30 s) from " + server.url("/update.zip").toStdString());
  }
  // The partial file and its folder are removed after the stall.
  EXPECT_TRUE(downloadFolders().isEmpty()) << "the partial file is removed";
}

// A download that keeps arriving, too slowly or for ever, ends at its limits, and what it
// wrote is removed. The limits are small here; the defaults are 30 min and 1 GiB.
TEST_F(PackageDownload, ADownloadThatNeverEndsFailsAtItsLimitsAndLeavesNothing) {
  // One endless or oversized answer per row, with the cause the message must name.
  struct Row {
    const char* name;
    ScriptedHttpServer::Answer answer;
    std::optional<std::int64_t> announcedByFeed;
    std::string why;
    bool requestAnswered;  // the refusal came only once the body flowed
  };
  const QByteArray package = packageBytes(100000);
  // The first row needs 200 pieces 20 ms apart, about 4 s, and fails at the 1 s limit; the third
  // and fourth are refused from the announced length alone, so no progress is reported for them.
  const std::vector<Row> rows{
      {"one small piece after another", {.body = packageBytes(20000), .pieces = 200, .pieceInterval = 20ms}, std::nullopt, "not complete after 1 s", true},
      {"an endless body without a length", {.body = packageBytes(4096), .pieceInterval = 1ms, .endless = true},
       std::nullopt, "larger than 65536 bytes", true},
      {"a length above the ceiling", {200, package}, std::nullopt, "larger than 65536 bytes", false},
      {"a length above the feed's", {200, package}, 50000, "larger than 50000 bytes", false},
      {"more than the feed announced, without a length", {.body = package, .announceLength = false, .pieces = 10}, 50000, "larger than 50000 bytes",
       true},
  };
  auto limited = context();
  // The 1 s and 65536 bytes in the expected messages come from the second and third figures.
  limited.limits = {5s, 1s, 65536};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    server.answer("/update.zip", row.answer);
    // A fresh service for each row carries the limited context.
    app::PortableUpdateService updates(limited);
    figures.clear();
    const std::string failure =
        failureOf(updates, "/update.zip", publisher->sign(row.answer.body), row.announcedByFeed);
    EXPECT_EQ(failure, "Failed to download update (" + row.why + ") from " + server.url("/update.zip").toStdString());
    EXPECT_EQ(!figures.empty(), row.requestAnswered);
    EXPECT_TRUE(downloadFolders().isEmpty()) << "the partial file is removed";
    // No report may pass the limit in force: the feed's length when it gives one, otherwise the
    // 65536-byte ceiling.
    for (const auto& [progress, received, total] : figures) EXPECT_LE(received, row.announcedByFeed.value_or(65536));
    // Closing all connections ends the endless answer before the next row.
    server.closeAll();
  }
}

// A second successful download replaces the first one's folder with a new one, and a failed third
// removes both that folder and its own.
TEST_F(PackageDownload, ANewDownloadRemovesThePreviousOnesFolderAndAFailedOneItsOwn) {
  const QByteArray package = packageBytes(1000);
  server.answer("/update.zip", {200, package});
  auto updates = service();
  EXPECT_EQ(failureOf(*updates, "/update.zip", publisher->sign(package)), "");
  const QStringList first = downloadFolders();
  ASSERT_EQ(first.size(), 1);
  EXPECT_EQ(failureOf(*updates, "/update.zip", publisher->sign(package)), "");
  const QStringList second = downloadFolders();
  ASSERT_EQ(second.size(), 1);
  EXPECT_NE(first, second);
  EXPECT_NE(failureOf(*updates, "/update.zip", stranger->sign(package)), "");
  EXPECT_TRUE(downloadFolders().isEmpty());
}

}  // namespace
}  // namespace zovra::testing
