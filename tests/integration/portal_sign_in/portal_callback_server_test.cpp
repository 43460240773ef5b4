#include <memory>
#include <string>
#include <vector>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

#include "async/blocking_wait.h"
#include "async/loop.h"
#include "async/manual_scheduler.h"
#include "portal_sign_in/portal_callback_server.h"

namespace zovra::portal_sign_in {
namespace {

using namespace std::chrono_literals;

// Plays the browser that the portal sends back to the loopback server.
class Browser {
 public:
  explicit Browser(const PortalCallbackServer& server) : _base("http://127.0.0.1:" + std::to_string(server.port())) {}

  QNetworkReply* send(const std::string& target, const QByteArray& verb = "GET") {
    QNetworkRequest request(QUrl(QString::fromStdString(_base + target)));
    _replies.emplace_back(_network.sendCustomRequest(request, verb));
    return _replies.back().get();
  }

  static int statusOf(QNetworkReply* reply) {
    EXPECT_TRUE(QTest::qWaitFor([reply] { return reply->isFinished(); }));
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  }

 private:
  std::string _base;
  QNetworkAccessManager _network;
  std::vector<std::unique_ptr<QNetworkReply>> _replies;
};

std::vector<std::string>& loggedLines() {
  static std::vector<std::string> lines;
  return lines;
}

TEST(PortalCallbackServer, TakesTheDecodedTokensOfTheCallbackAndAnswersWithThePage) {
  struct Row {
    std::string query;
    PortalCallback callback;
  };
  const std::vector<Row> rows{
      {"?id_token=eyJ.apple-id&access_token=tok%2Fa%3D%3D", {"eyJ.apple-id", "tok/a=="}},
      {"?id_token=eyJ.apple-id", {"eyJ.apple-id", std::nullopt}},
      {"?state=x&id_token=&access_token=only-access", {"", "only-access"}},
      {"", {std::nullopt, std::nullopt}},
  };
  const QtMessageHandler previous = qInstallMessageHandler(
      [](QtMsgType, const QMessageLogContext&, const QString& text) { loggedLines().push_back(text.toStdString()); });
  for (const auto& row : rows) {
    SCOPED_TRACE(row.query);
    PortalCallbackServer server;
    ASSERT_NE(server.port(), 0);
    Browser browser(server);
    QNetworkReply* page = browser.send("/callback" + row.query);

    EXPECT_EQ(async::blockingWait(server.waitForCallback()), row.callback);
    const std::string html = "<!DOCTYPE html><h1>Signed in \xE2\x9C\x93</h1>";
    async::blockingWait(server.answer(html));
    EXPECT_EQ(Browser::statusOf(page), 200);
    EXPECT_EQ(page->header(QNetworkRequest::ContentTypeHeader).toString(), "text/html; charset=utf-8");
    EXPECT_EQ(page->readAll().toStdString(), html);
  }
  qInstallMessageHandler(previous);
  for (const std::string& line : loggedLines()) {
    EXPECT_EQ(line.find("apple-id"), std::string::npos) << line;
    EXPECT_EQ(line.find("only-access"), std::string::npos) << line;
  }
}

TEST(PortalCallbackServer, RefusesOtherPathsAndMethodsAndKeepsWaitingForTheCallback) {
  PortalCallbackServer server;
  Browser browser(server);
  QNetworkReply* favicon = browser.send("/favicon.ico");
  QNetworkReply* post = browser.send("/callback?id_token=posted", "POST");
  QNetworkReply* nested = browser.send("/callback/x?id_token=nested");
  EXPECT_EQ(Browser::statusOf(favicon), 404);
  EXPECT_EQ(Browser::statusOf(post), 405);
  EXPECT_EQ(post->rawHeader("Allow"), "GET");
  EXPECT_EQ(Browser::statusOf(nested), 404);
  QTcpSocket raw;
  raw.connectToHost(QHostAddress::LocalHost, server.port());
  raw.write("NONSENSE\r\n\r\n");
  ASSERT_TRUE(QTest::qWaitFor([&] { return raw.canReadLine(); }));
  EXPECT_EQ(raw.readLine(), "HTTP/1.1 400 Bad Request\r\n");

  browser.send("/callback?id_token=real");
  EXPECT_EQ(async::blockingWait(server.waitForCallback()), (PortalCallback{"real", std::nullopt}));
  EXPECT_EQ(Browser::statusOf(browser.send("/callback?id_token=second")), 410);
}

TEST(PortalCallbackServer, GivesUpWhenTheTimeLimitPassesOrItIsClosed) {
  auto clock = std::make_shared<async::ManualScheduler>();
  async::ScopedScheduler scoped(clock);
  {
    PortalCallbackServer server;
    std::optional<std::optional<PortalCallback>> outcome;
    auto waiting = [](PortalCallbackServer& server, auto& outcome) -> QCoro::Task<void> {
      outcome = co_await server.waitForCallback();
    }(server, outcome);
    clock->advance(5min - 1ms);
    async::runPendingWork();
    EXPECT_FALSE(outcome.has_value());
    clock->advance(1ms);
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }));
    EXPECT_EQ(*outcome, std::nullopt);
    Browser browser(server);
    EXPECT_EQ(Browser::statusOf(browser.send("/callback?id_token=late")), 410);
  }
  {
    PortalCallbackServer server(1s);
    std::optional<std::optional<PortalCallback>> outcome;
    auto waiting = [](PortalCallbackServer& server, auto& outcome) -> QCoro::Task<void> {
      outcome = co_await server.waitForCallback();
    }(server, outcome);
    server.close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }));
    EXPECT_EQ(*outcome, std::nullopt);
  }
}

}  // namespace
}  // namespace zovra::portal_sign_in
