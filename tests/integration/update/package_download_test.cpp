#include <chrono>
#include <cstdint>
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

QByteArray packageBytes(qsizetype size) {
  QByteArray bytes(size, Qt::Uninitialized);
  for (qsizetype i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131) % 251);
  return bytes;
}

class PackageDownload : public PortableCopyTest {
 protected:
  // The download's failure message; empty when it did not fail.
  std::string failureOf(app::PortableUpdateService& updates, const QString& path, std::optional<QString> signature) {
    try {
      async::blockingWait(updates.downloadZip([this](double p, std::int64_t r, std::int64_t t) { figures.emplace_back(p, r, t); },
                                              server.url(path), signature));
    } catch (const app::PortableUpdateException& error) {
      return error.message();
    }
    return {};
  }

  QStringList downloadFolders() const { return QDir(rootPath + "/tmp").entryList(QDir::Dirs | QDir::NoDotAndDotDot); }

  std::vector<Figures> figures;
};

TEST_F(PackageDownload, WritesTheVerifiedPackageAndReportsEveryPiece) {
  const QByteArray package = packageBytes(300000);
  server.answer("/update.zip", {200, package, true, 4});
  auto updates = service();
  const app::DownloadedUpdate update = async::blockingWait(updates->downloadZip(
      [this](double p, std::int64_t r, std::int64_t t) { figures.emplace_back(p, r, t); }, server.url("/update.zip"),
      publisher->sign(package)));

  EXPECT_EQ(readFile(update.archivePath()), package);
  EXPECT_TRUE(update.archivePath().startsWith(rootPath + "/tmp/zovra_update_"));
  EXPECT_TRUE(update.archivePath().endsWith("/update.zip"));
  ASSERT_GE(figures.size(), 2u);
  for (std::size_t i = 0; i < figures.size(); ++i) {
    const auto [progress, received, total] = figures[i];
    EXPECT_EQ(total, package.size());
    EXPECT_DOUBLE_EQ(progress, static_cast<double>(received) / static_cast<double>(package.size()));
    if (i > 0) {
      EXPECT_GT(received, std::get<1>(figures[i - 1]));
    }
  }
  EXPECT_EQ(figures.back(), Figures(1.0, package.size(), package.size()));
}

TEST_F(PackageDownload, FollowsARedirectToThePackage) {
  const QByteArray package = packageBytes(50000);
  server.answer("/latest.zip", {.status = 302, .body = "moved", .location = server.url("/update.zip").toLatin1()});
  server.answer("/update.zip", {200, package, true, 2});
  auto updates = service();
  EXPECT_EQ(failureOf(*updates, "/latest.zip", publisher->sign(package)), "");
  EXPECT_EQ(std::get<1>(figures.back()), package.size());
  for (const auto& [progress, received, total] : figures) EXPECT_EQ(total, package.size());
}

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

  EXPECT_EQ(failureOf(*updates, "/missing.zip", publisher->sign(package)),
            "Failed to download update (HTTP 404) from " + server.url("/missing.zip").toStdString());
  EXPECT_TRUE(downloadFolders().isEmpty()) << "nothing is written for a refused download";

  EXPECT_EQ(failureOf(*updates, "/cut.zip", publisher->sign(package)).rfind("Failed to download update (", 0), 0u);

  EXPECT_EQ(failureOf(*updates, "/update.zip", publisher->sign(packageBytes(99))),
            "The downloaded update could not be verified: its signature does not match");
  EXPECT_EQ(failureOf(*updates, "/update.zip", stranger->sign(package)),
            "The downloaded update could not be verified: its signature does not match");
  EXPECT_EQ(failureOf(*updates, "/update.zip", QString("not base64!")),
            "The downloaded update could not be verified: its signature in the update feed is not base64 text");
}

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

TEST_F(PackageDownload, WithoutTheKeyNothingVerifies) {
  const QByteArray package = packageBytes(1000);
  server.answer("/update.zip", {200, package});
  auto unkeyed = context();
  unkeyed.publicKeyPem.clear();
  app::PortableUpdateService updates(unkeyed);
  EXPECT_EQ(failureOf(updates, "/update.zip", publisher->sign(package)),
            "The downloaded update could not be verified: this copy carries no update signing key");
}

TEST_F(PackageDownload, AStalledDownloadFailsAtTheStallLimit) {
  auto clock = std::make_shared<async::ManualScheduler>();
  async::ScopedScheduler scoped(clock);
  const QByteArray package = packageBytes(100000);
  server.answer("/update.zip", {.status = 200, .body = package, .stallAfter = 30000});
  auto updates = service();
  auto downloading = updates->downloadZip(
      [this](double p, std::int64_t r, std::int64_t t) { figures.emplace_back(p, r, t); }, server.url("/update.zip"),
      publisher->sign(package));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !figures.empty() && std::get<1>(figures.back()) == 30000; }));
  clock->advance(app::PortableUpdateService::kStallLimit - 1ms);
  QTest::qWait(20);
  clock->advance(1ms);
  try {
    async::blockingWait(std::move(downloading));
    FAIL() << "a stalled download completed";
  } catch (const app::PortableUpdateException& error) {
    EXPECT_EQ(error.message(), "Failed to download update (no data for 30 s) from " + server.url("/update.zip").toStdString());
  }
}

TEST_F(PackageDownload, ANewDownloadRemovesThePreviousOnesFolder) {
  const QByteArray package = packageBytes(1000);
  server.answer("/update.zip", {200, package});
  auto updates = service();
  EXPECT_NE(failureOf(*updates, "/update.zip", stranger->sign(package)), "");
  const QStringList first = downloadFolders();
  ASSERT_EQ(first.size(), 1);
  EXPECT_EQ(failureOf(*updates, "/update.zip", publisher->sign(package)), "");
  const QStringList second = downloadFolders();
  ASSERT_EQ(second.size(), 1);
  EXPECT_NE(first, second);
}

}  // namespace
}  // namespace zovra::testing
