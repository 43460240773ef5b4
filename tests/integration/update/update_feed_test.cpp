#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <QTest>
#include <gtest/gtest.h>

#include "app/services/update/portable_detector.h"
#include "app/services/update/update_feed.h"
#include "async/blocking_wait.h"
#include "async/manual_scheduler.h"
#include "integration/update/scripted_http_server.h"
#include "support/console_capture.h"

namespace zovra::app {
namespace {

using namespace std::chrono_literals;
using testing::ScriptedHttpServer;

constexpr const char* kPortal = "https://portal.example.com";

const QByteArray kFeed = R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0"><channel>
  <dsnAddress> https://key@errors.example.com/7 </dsnAddress>
  <item>
    <enclosure sparkle:os="windows" sparkle:version="1.5.0" url="https://dl.example.com/zovra-1.5.0-setup.exe"/>
    <enclosure sparkle:os="windows-portable" sparkle:version="1.5.0" url="https://dl.example.com/zovra-1.5.0-windows-portable.zip" sparkle:dsaSignature="MEUCIQ==" length="78000000"/>
  </item>
</channel></rss>)";

// A copy that is portable (it lives outside every install folder) or installed (under /usr/).
std::shared_ptr<const PortableDetector> copy(bool portable) {
  const QString executable = portable ? QCoreApplication::applicationFilePath() : QStringLiteral("/usr/bin/env");
  return std::make_shared<const PortableDetector>(
      PortableDetector::Context{PortableDetector::Platform::linux, executable, {}, UpdateFileSystem::real()});
}

class UpdateFeed : public ::testing::Test {
 protected:
  FeedResult fetch(const QString& path, bool portable = true) {
    // The default portable = true reads as a portable copy unless a test asks otherwise.
    return async::blockingWait(fetchDsnAndLatestVersion({server.url(path).toStdString(), kPortal}, copy(portable)));
  }

  ScriptedHttpServer server;
  test_support::ConsoleCapture console;
};

TEST_F(UpdateFeed, ReadsTheFeedForTheKindOfCopy) {
  // The fields are, in order, status 200, the feed, an announced length, and 3 pieces, so the
  // reader must join a body that arrives in parts.
  server.answer("/appcast.xml", {200, kFeed, true, 3});
  const FeedResult expected{"https://key@errors.example.com/7", "1.5.0",
                            "https://dl.example.com/zovra-1.5.0-windows-portable.zip", "MEUCIQ==", 78000000};
  EXPECT_EQ(fetch("/appcast.xml"), expected);
  // Without a length the feed ends with the connection.
  server.answer("/appcast.xml", {200, kFeed, false});
  // Read as an installed copy, the expected result is still the portable enclosure with its
  // signature and length.
  EXPECT_EQ(fetch("/appcast.xml", false), expected);
  EXPECT_TRUE(console.lines().empty());
}

TEST_F(UpdateFeed, AnyOtherStatusGivesNothingSilently) {
  // A 404 carrying a perfectly good feed still gives nothing, so only the status decides.
  server.answer("/gone.xml", {404, kFeed});
  server.answer("/broken.xml", {500, "oops"});
  EXPECT_EQ(fetch("/gone.xml"), FeedResult{});
  EXPECT_EQ(fetch("/broken.xml"), FeedResult{});
  EXPECT_TRUE(console.lines().empty());
}

TEST_F(UpdateFeed, FailuresGiveNothingAndSayWhy) {
  // A body that stops in the middle of its XML is reported as malformed XML.
  server.answer("/bad.xml", {200, "<rss><channel>"});
  EXPECT_EQ(fetch("/bad.xml"), FeedResult{});
  EXPECT_TRUE(console.printed("Failed to fetch appcast: The update feed is not well-formed XML"));

  // The fifth field is closeAfter: the head announces the full length but only 40 bytes arrive
  // before the close, which is reported as cut off rather than as bad XML.
  server.answer("/cut.xml", {200, kFeed, true, 1, 40});
  EXPECT_EQ(fetch("/cut.xml"), FeedResult{});
  EXPECT_TRUE(console.printed("Failed to fetch appcast: the update feed was cut off"));
}

TEST_F(UpdateFeed, AFeedLargerThanItsCapIsRefusedWhetherItAnnouncesItsLengthOrNot) {
  QByteArray huge = kFeed;
  // Replacing the DSN with 2 MiB of 'x' pushes the feed past the 1048576-byte cap named in the
  // message.
  huge.replace(" https://key@errors.example.com/7 ", QByteArray(2 * 1024 * 1024, 'x'));
  for (const bool announced : {true, false}) {
    SCOPED_TRACE(announced);
    server.answer("/huge.xml", {200, huge, announced, 8});
    // A fresh capture for each round keeps the second round's check from passing on the first
    // round's line.
    const test_support::ConsoleCapture lines;
    EXPECT_EQ(fetch("/huge.xml"), FeedResult{});
    EXPECT_TRUE(lines.printed("Failed to fetch appcast: the update feed is larger than 1048576 bytes"));
  }
}

TEST_F(UpdateFeed, RefusesAPlainHttpFeedOffTheLoopback) {
  const FeedResult result = async::blockingWait(
      fetchDsnAndLatestVersion({"http://portal.example.com/appcast.xml", kPortal}, copy(true)));
  EXPECT_EQ(result, FeedResult{});
  EXPECT_TRUE(console.printed(
      "Failed to fetch appcast: the update feed address is not an HTTPS address: \"http://portal.example.com/appcast.xml\""));
  EXPECT_TRUE(isSecureFeedAddress(QUrl("https://portal.example.com/appcast.xml")));
  EXPECT_TRUE(isSecureFeedAddress(QUrl("http://[::1]:8080/appcast.xml")));
  EXPECT_TRUE(isSecureFeedAddress(QUrl("http://localhost/appcast.xml")));
  EXPECT_FALSE(isSecureFeedAddress(QUrl("http://127.0.0.1.example.com/appcast.xml")));
  EXPECT_FALSE(isSecureFeedAddress(QUrl("file:///etc/appcast.xml")));
  EXPECT_FALSE(isSecureFeedAddress(QUrl("")));
}

TEST_F(UpdateFeed, WithoutAPortalAddressSaysThatNoneIsConfigured) {
  const FeedResult result =
      async::blockingWait(fetchDsnAndLatestVersion(updateFeedSettings(AppConfig{}), copy(true)));
  EXPECT_EQ(result, FeedResult{});
  EXPECT_EQ(console.lines(), std::vector<std::string>{
                                 "Failed to fetch appcast: no web portal address is configured (signIn.webPortal.address "
                                 "or ZOVRA_WEB_PORTAL_ADDRESS), so there is no update feed to read"});
}

TEST_F(UpdateFeed, AFeedThatNeverArrivesEndsAtTheTimeLimit) {
  auto clock = std::make_shared<async::ManualScheduler>();
  async::ScopedScheduler scoped(clock);
  // Only silent is set, so the server accepts the connection and never sends a byte.
  server.answer("/slow.xml", {.silent = true});
  auto fetching = fetchDsnAndLatestVersion({server.url("/slow.xml").toStdString(), kPortal}, copy(true));
  // Waiting for the request makes sure the fetch has started before the manual clock moves.
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests("/slow.xml") == 1; }));
  // One millisecond short of the limit nothing may be logged, and the 20 ms wait gives a premature
  // timeout the chance to show.
  clock->advance(kUpdateFeedTimeLimit - 1ms);
  QTest::qWait(20);
  EXPECT_TRUE(console.lines().empty());
  // The last millisecond reaches kUpdateFeedTimeLimit, which the message shows as 20 s.
  clock->advance(1ms);
  EXPECT_EQ(async::blockingWait(std::move(fetching)), FeedResult{});
  EXPECT_TRUE(console.printed("Failed to fetch appcast: the update feed did not arrive within 20 s"));
}

}  // namespace
}  // namespace zovra::app
