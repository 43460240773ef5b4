/*
 * Drives PortalCallbackServer over real loopback sockets, with a Qt network client (Browser) or
 * raw TCP connections playing the browser that the portal sends back. The tests check the tokens
 * that waitForCallback yields, the status codes and headers of each answer, and that connections
 * are released. Several tests install a ManualScheduler through ScopedScheduler, so time limits
 * move only when the test moves the clock. The server takes one callback: once one was taken, or
 * its time limit passed, later callback requests get 410. LogCapture, together with the descriptor
 * counts, shows that no token or state reaches a log line and that every socket comes back.
 */
#include <sys/resource.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>
#include <gtest/gtest.h>

#include "async/blocking_wait.h"
#include "async/loop.h"
#include "async/manual_scheduler.h"
#include "portal_sign_in/portal_callback_server.h"
#include "support/loopback_probe.h"

namespace zovra::portal_sign_in {

// gtest picks up this overload through the namespace, so a failed comparison prints both tokens,
// with "(none)" for a missing one, instead of raw bytes.
void PrintTo(const PortalCallback& callback, std::ostream* out) {
  *out << "{id token: " << callback.idToken.value_or("(none)") << ", access token: "
       << callback.accessToken.value_or("(none)") << "}";
}

namespace {

using namespace std::chrono_literals;
using test_support::Hostile;
using test_support::HostileVisit;
using test_support::LogCapture;
using test_support::RawConnection;

// The only origin each server is built to trust; the Origin and Referer cases below are judged
// against it.
const std::string kPortal = "https://portal.example.com";

// Plays the browser that the portal sends back to the loopback server.
class Browser {
 public:
  // The server must already be listening, because its port is read once here to form every request
  // URL.
  explicit Browser(const PortalCallbackServer& server) : _base("http://127.0.0.1:" + std::to_string(server.port())) {}

  // sendCustomRequest accepts any verb, which lets the tests send a POST without a body; the
  // returned pointer stays valid for the Browser's lifetime.
  QNetworkReply* send(const std::string& target, const QByteArray& verb = "GET") {
    QNetworkRequest request(QUrl(QString::fromStdString(_base + target)));
    _replies.emplace_back(_network.sendCustomRequest(request, verb));
    return _replies.back().get();
  }

  // Spins the Qt event loop until the reply finishes, bounded by qWaitFor's default timeout; the
  // status is 0 when no HTTP status arrived.
  static int statusOf(QNetworkReply* reply) {
    EXPECT_TRUE(QTest::qWaitFor([reply] { return reply->isFinished(); }));
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  }

 private:
  std::string _base;
  QNetworkAccessManager _network;
  // Declared after _network, so the replies are deleted before the manager that created them.
  std::vector<std::unique_ptr<QNetworkReply>> _replies;
};

// The callback as the portal's page makes the browser send it.
std::string callbackFromThePortal(const PortalCallbackServer& server, const std::string& query) {
  // A request as a browser following the portal's page would send it: a Referer of the portal's
  // root, browser headers, and Host naming the loopback port. query is appended as is, so it must
  // be empty or start with '?'.
  return "GET /callback" + query + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) +
         "\r\nReferer: " + kPortal + "/\r\nUser-Agent: Mozilla/5.0\r\nAccept: text/html\r\n\r\n";
}

// Each row maps a query to the expected callback. For example, tok%2Fa%3D%3D decodes to "tok/a==",
// an empty id_token gives "" rather than none, no query gives two empty optionals, and an unknown
// parameter such as state is ignored.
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
  // Created before any server, so every server's log output is captured for the check at the end.
  const LogCapture logs;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.query);
    // A fresh server per row, because a server takes only one callback.
    PortalCallbackServer server({kPortal});
    ASSERT_NE(server.port(), 0);
    Browser browser(server);
    // The reply stays pending: the server holds the request open until answer() supplies the page.
    QNetworkReply* page = browser.send("/callback" + row.query);

    EXPECT_EQ(async::blockingWait(server.waitForCallback()), row.callback);
    // The non-ASCII bytes check that the body passes through unchanged under the utf-8 charset.
    const std::string html = "<!DOCTYPE html><h1>Signed in \xE2\x9C\x93</h1>";
    async::blockingWait(server.answer(html));
    EXPECT_EQ(Browser::statusOf(page), 200);
    EXPECT_EQ(page->header(QNetworkRequest::ContentTypeHeader).toString(), "text/html; charset=utf-8");
    // With no-referrer, the page's own links do not send the callback URL, with its tokens, as a
    // Referer.
    EXPECT_EQ(page->rawHeader("Referrer-Policy"), "no-referrer");
    EXPECT_EQ(page->readAll().toStdString(), html);
  }
  EXPECT_EQ(logs.lineWithAnyOf({"apple-id", "only-access"}), std::nullopt);
}

// Wrong path gives 404 and POST gives 405 with Allow: GET. A subpath of /callback also gives 404,
// so only the exact path matches. None of these refusals uses up the callback.
TEST(PortalCallbackServer, RefusesOtherPathsAndMethodsAndKeepsWaitingForTheCallback) {
  PortalCallbackServer server({kPortal});
  Browser browser(server);
  QNetworkReply* favicon = browser.send("/favicon.ico");
  QNetworkReply* post = browser.send("/callback?id_token=posted", "POST");
  QNetworkReply* nested = browser.send("/callback/x?id_token=nested");
  EXPECT_EQ(Browser::statusOf(favicon), 404);
  EXPECT_EQ(Browser::statusOf(post), 405);
  EXPECT_EQ(post->rawHeader("Allow"), "GET");
  EXPECT_EQ(Browser::statusOf(nested), 404);
  // A raw connection, since the Qt client cannot send a malformed request line; the server must
  // answer 400 and close.
  RawConnection raw(server.port());
  raw.send("NONSENSE\r\n\r\n");
  ASSERT_TRUE(raw.waitUntilClosed());
  EXPECT_EQ(raw.statusLine(), "HTTP/1.1 400 Bad Request");

  browser.send("/callback?id_token=real");
  EXPECT_EQ(async::blockingWait(server.waitForCallback()), (PortalCallback{"real", std::nullopt}));
  // 410 Gone once the callback was taken.
  EXPECT_EQ(Browser::statusOf(browser.send("/callback?id_token=second")), 410);
}

// Requests without Origin or Referer are accepted. Origin is compared case-insensitively, with
// :443 equal to no port, and a Referer is matched on its origin alone. When requireState is false,
// any state is accepted.
TEST(PortalCallbackServer, TakesTheCallbackFromThePortalOrFromNowhereAndTheStateOnlyWhenRequired) {
  struct Row {
    bool requireState;
    std::string query;  // @ stands for the server's state
    std::string headers;
  };
  const std::vector<Row> rows{
      {false, "", ""},
      {false, "&state=anything", "Referer: https://portal.example.com/signin?desktop=true\r\n"},
      {false, "", "Origin: https://portal.example.com\r\n"},
      {false, "", "Origin: HTTPS://Portal.Example.COM:443\r\nReferer: https://portal.example.com:443/x\r\n"},
      {true, "&state=@", ""},
      {true, "&state=@", "Referer: https://portal.example.com/\r\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.query + " " + row.headers);
    PortalCallbackServer server({kPortal, row.requireState});
    std::string query = "?id_token=real-id" + row.query;
    // The state is generated per server, so it is substituted only after construction.
    if (const auto at = query.find('@'); at != std::string::npos) query.replace(at, 1, server.state());
    RawConnection browser(server.port());
    browser.send("GET /callback" + query + " HTTP/1.1\r\nHost: localhost:" + std::to_string(server.port()) + "\r\n" +
                 row.headers + "\r\n");
    EXPECT_EQ(async::blockingWait(server.waitForCallback()), (PortalCallback{"real-id", std::nullopt}));
  }
}

// Each visit comes first; then the portal's real callback must still sign the user in, no
// secret may show in a log line, and every descriptor of the visit must come back.
TEST(PortalCallbackServer, WithstandsHostileVisitsAndStillTakesTheRealCallback) {
  // With a manual clock, time-based limits on the visits move only when the test passes time, as
  // hostile.pass does below.
  auto clock = std::make_shared<async::ManualScheduler>();
  async::ScopedScheduler scoped(clock);
  const LogCapture logs;
  // Grows with each server's state at the loop below; the final check requires that none of these
  // texts appears in any log line.
  std::vector<std::string> secrets{"forged-id", "forged-access", "real-id", "real-access"};
  // Taken before any server exists and compared once all servers are destroyed.
  const std::size_t descriptorsBefore = test_support::openDescriptors();

  for (const bool requireState : {true, false}) {
    std::vector<HostileVisit> visits = test_support::hostileVisits();
    struct Refused {
      const char* name;
      const char* headers;
      std::string status = "403 Forbidden";
    };
    // Each case sends the forged callback, which carries a valid state, with headers that must
    // give 403. The last case shows that a matching Origin does not excuse a foreign Referer: both
    // headers must pass.
    for (const Refused& refused : std::vector<Refused>{
             {"a foreign Origin", "Origin: https://attacker.example\r\n"},
             {"Origin null", "Origin: null\r\n"},
             {"the portal's host on another port", "Origin: https://portal.example.com:8443\r\n"},
             {"a foreign Referer", "Referer: https://attacker.example/signin\r\n"},
             {"a Referer of the portal's host over http", "Referer: http://portal.example.com/\r\n"},
             {"a Referer of a host under the portal's", "Referer: https://evil.portal.example.com/\r\n"},
             {"a portal Origin with a foreign Referer",
              "Origin: https://portal.example.com\r\nReferer: https://attacker.example/\r\n"},
         }) {
      // refused is captured by value, because the lambda outlives the loop variable.
      visits.push_back({refused.name, [refused](Hostile& hostile) {
                          hostile.expectRefused(hostile.request(hostile.takenTarget, refused.headers), refused.status);
                        }});
    }
    visits.push_back({"POST to the callback", [](Hostile& hostile) {
                        hostile.expectRefused(
                            hostile.request(hostile.takenTarget, "Content-Length: 0\r\n", "POST"),
                            "405 Method Not Allowed");
                      }});
    // State cases are added only when the state is required, since otherwise the server ignores
    // it.
    if (requireState) {
      for (const auto& [name, query] : std::vector<std::pair<std::string, std::string>>{
               {"a forged state", "?id_token=forged-id&state=forged-state"},
               {"no state", "?id_token=forged-id"},
               {"the state twice", "?id_token=forged-id&state=@&state=forged-state"},
           }) {
        visits.push_back({name, [query = query](Hostile& hostile) {
                            std::string target = "/callback" + query;
                            // takenTarget ends with "state=" followed by the server's state, so
                            // the text after its last '=' is the real state. "The state twice"
                            // puts it first and a forged one second, and must still be refused.
                            const std::string state = hostile.takenTarget.substr(hostile.takenTarget.rfind('=') + 1);
                            if (const auto at = target.find('@'); at != std::string::npos) target.replace(at, 1, state);
                            hostile.expectRefused(hostile.request(target), "403 Forbidden");
                          }});
      }
    }

    for (const HostileVisit& visit : visits) {
      SCOPED_TRACE(visit.name + (requireState ? " (state required)" : ""));
      // A fresh server per visit, so each visit meets a server that is still waiting.
      PortalCallbackServer server({kPortal, requireState});
      secrets.push_back(server.state());
      // Counted with the server's listening socket already open, so any excess afterwards belongs
      // to the visit's connections.
      const std::size_t descriptorsWithServer = test_support::openDescriptors();
      // The target carries the valid state, so refused visits fail on their headers or method
      // alone.
      Hostile hostile{server.port(), clock,
                      "/callback?id_token=forged-id&access_token=forged-access&state=" + server.state(), {}};
      visit.run(hostile);

      RawConnection browser(server.port());
      browser.send(callbackFromThePortal(server, "?id_token=real-id&access_token=real-access&state=" + server.state()));
      // The 5s bound turns a stuck server into a failure instead of a hang.
      EXPECT_EQ(async::blockingWait(server.waitForCallback(), 5s), (PortalCallback{"real-id", "real-access"}));
      async::blockingWait(server.answer("<p>Signed in</p>"), 5s);
      ASSERT_TRUE(browser.waitUntilClosed());
      EXPECT_EQ(browser.statusLine(), "HTTP/1.1 200 OK");
      EXPECT_EQ(browser.body(), "<p>Signed in</p>");

      // Closing every client socket and then passing 6s lets server-side timers on idle
      // connections fire before the descriptors are counted.
      browser.close();
      hostile.connections.clear();
      hostile.pass(6s);
      EXPECT_TRUE(QTest::qWaitFor([&] { return test_support::openDescriptors() == descriptorsWithServer; }))
          << test_support::openDescriptors() - descriptorsWithServer << " descriptors left open";
    }
  }
  // Every server is gone by now, so the count must return to the figure taken at the start.
  EXPECT_TRUE(QTest::qWaitFor([&] { return test_support::openDescriptors() == descriptorsBefore; }));
  EXPECT_EQ(logs.lineWithAnyOf(secrets), std::nullopt);
}

// Short of descriptors, accepting fails; the server must neither spin on it nor stop for good.
TEST(PortalCallbackServer, PausesWhileOutOfDescriptorsAndTakesTheCallbackOnceSomeAreFree) {
  auto clock = std::make_shared<async::ManualScheduler>();
  async::ScopedScheduler scoped(clock);
  // The default time limit is never reached, because the clock is manual.
  PortalCallbackServer server({kPortal});
  // Connected in the kernel's backlog before the descriptors run out; not yet accepted.
  RawConnection browser(server.port());

  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
  const rlimit previous = limit;
  // Allows 16 more descriptors than are open now; the dup loop then fills them until dup fails, so
  // accepting the backlogged connection has no descriptor left.
  limit.rlim_cur = test_support::openDescriptors() + 16;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
  std::vector<int> fillers;
  for (int fd = ::dup(STDIN_FILENO); fd >= 0; fd = ::dup(STDIN_FILENO)) fillers.push_back(fd);
  // CPU time is measured over 300 ms of event-loop time while accept keeps failing.
  rusage before{};
  getrusage(RUSAGE_SELF, &before);
  QTest::qWait(300);
  rusage after{};
  getrusage(RUSAGE_SELF, &after);
  // The fillers are released and the limit restored before any expectation runs, so later tests
  // and gtest output are not starved of descriptors.
  for (const int fd : fillers) ::close(fd);
  setrlimit(RLIMIT_NOFILE, &previous);

  auto cpuMs = [](const rusage& usage) {
    // User plus system time in milliseconds. For example, 1 s and 250000 µs of user time with none
    // of system time gives 1000 + 250 = 1250.
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
  };
  // A failing accept that is retried at once would use most of the 300 ms.
  EXPECT_LT(cpuMs(after) - cpuMs(before), 100) << "accepting spun while out of descriptors";
  // The pending connection was neither accepted and dropped nor reset during the shortage.
  EXPECT_TRUE(browser.stillOpenAfter(0ms));

  browser.send(callbackFromThePortal(server, "?id_token=real-id"));
  // Passing 500ms on the manual clock lets the paused accept resume.
  Hostile{server.port(), clock, {}, {}}.pass(500ms);
  EXPECT_EQ(async::blockingWait(server.waitForCallback(), 5s), (PortalCallback{"real-id", std::nullopt}));
}

TEST(PortalCallbackServer, GivesUpWhenTheTimeLimitPassesOrItIsClosed) {
  auto clock = std::make_shared<async::ManualScheduler>();
  async::ScopedScheduler scoped(clock);
  {
    PortalCallbackServer server({kPortal});
    // The outer optional tells whether the wait has ended; the inner one holds the callback or
    // none.
    std::optional<std::optional<PortalCallback>> outcome;
    auto waiting = [](PortalCallbackServer& server, auto& outcome) -> QCoro::Task<void> {
      outcome = co_await server.waitForCallback();
    }(server, outcome);
    // One millisecond short of the 5 min default, the wait must still be pending; runPendingWork
    // flushes due work so that this negative check means something.
    clock->advance(5min - 1ms);
    async::runPendingWork();
    EXPECT_FALSE(outcome.has_value());
    // At exactly 5 min, the wait ends with no callback.
    clock->advance(1ms);
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }));
    EXPECT_EQ(*outcome, std::nullopt);
    Browser browser(server);
    // After the time limit, a late callback is refused as gone.
    EXPECT_EQ(Browser::statusOf(browser.send("/callback?id_token=late")), 410);
  }
  {
    // With a 1s limit and a clock that never moves, only close() can end the wait, and it must do
    // so with no callback.
    PortalCallbackServer server({kPortal, false, 1s});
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
