#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QCoreApplication>
#include <QTest>
#include <QUrlQuery>
#include <gtest/gtest.h>

#include "async/blocking_wait.h"
#include "async/loop.h"
#include "async/manual_scheduler.h"
#include "desktop_sign_in/desktop_sign_in_error.h"
#include "desktop_sign_in/google_desktop_sign_in.h"
#include "desktop_sign_in/pkce.h"
#include "loopback_http/random_text.h"
#include "peers/google_oauth/google_oauth_fake.h"
#include "support/loopback_probe.h"

namespace zovra::desktop_sign_in {
namespace {

using namespace std::chrono_literals;
using peers::GoogleOAuthFake;

const char* const kClientId = "123456789012-abcdefghijklmnopqrstuvwxyz012345.apps.googleusercontent.com";
const char* const kClientSecret = "GOCSPX-fake-secret-0123456789abcdef";
// The order is access, id and refresh token, matching the CredentialRecord that the tests build
// from them.
const GoogleOAuthFake::Tokens kTokens{"ya29.fake-access", "eyJ.fake-id.sig", "1//fake-refresh"};

// Plays the user's browser: receives the authorization page's address, may alter it the way a
// tampering page could, and follows Google's redirect to the loopback listener.
class Browser {
 public:
  using Tamper = std::function<void(QUrlQuery&)>;

  // Yields one turn before recording the address, so openUrl never completes inside the caller's
  // stack; with navigate off, the test follows the address itself.
  GoogleDesktopSignInOptions::OpenUrl opener() {
    return [this](std::string url) -> QCoro::Task<void> {
      co_await async::nextTurn();
      opened.push_back(url);
      if (navigate) follow(url);
    };
  }

  // Goes to Google's page, which sends the browser back to the loopback listener.
  void follow(const std::string& url) {
    QUrl address(QString::fromStdString(url));
    QUrlQuery query(address);
    // Tampering happens before the request is sent, so the fake sees the altered query as the
    // authorization request.
    if (tamper) tamper(query);
    address.setQuery(query);
    // Each reply is kept, so the last page's status can still be read after it finishes.
    _pages.emplace_back(_network.get(QNetworkRequest(address)));
  }

  bool pageLoaded() const { return !_pages.empty() && _pages.back()->isFinished(); }
  // Reads the last page, so call it only once pageLoaded is true.
  int pageStatus() const { return _pages.back()->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(); }

  std::vector<std::string> opened;
  bool navigate = true;
  Tamper tamper;

 private:
  QNetworkAccessManager _network;
  std::vector<std::unique_ptr<QNetworkReply>> _pages;
};

// A sign-in running in the background, for tests that move the clock while it waits.
struct BackgroundSignIn {
  explicit BackgroundSignIn(GoogleDesktopSignIn& signIn) {
    // The sign-in and the state are coroutine parameters rather than captures, because the lambda
    // is a temporary that dies at the end of this statement. The shared state lives on for as long
    // as the coroutine does. signIn is taken by reference, so it must outlive the run.
    [](GoogleDesktopSignIn& signIn, std::shared_ptr<State> state) -> QCoro::Task<void> {
      try {
        state->record = co_await signIn.signIn();
      } catch (...) {
        state->error = std::current_exception();
      }
      // Set after either outcome, so done alone tells a test that the run ended; record stays
      // empty on failure or timeout.
      state->done = true;
    }(signIn, _state);
  }
  bool done() const { return _state->done; }
  const std::optional<CredentialRecord>& record() const { return _state->record; }

 private:
  struct State {
    bool done = false;
    std::optional<CredentialRecord> record;
    std::exception_ptr error;
  };
  std::shared_ptr<State> _state = std::make_shared<State>();
};

// Listening succeeds only while nothing else holds the port, and the probe closes it again when it
// goes out of scope.
bool portIsFree(quint16 port) {
  QTcpServer probe;
  return probe.listen(QHostAddress::LocalHost, port);
}

class GoogleDesktopSignInTest : public testing::Test {
 protected:
  // Each call builds a new sign-in over the same fake store. Save, retrieve and delete each yield
  // a turn first, and _saves counts the saves.
  GoogleDesktopSignIn signIn() {
    GoogleDesktopSignInOptions options;
    options.saveCredential = [this](std::string record) -> QCoro::Task<void> {
      co_await async::nextTurn();
      _store = record;
      ++_saves;
    };
    options.retrieveCredential = [this]() -> QCoro::Task<std::optional<std::string>> {
      co_await async::nextTurn();
      co_return _store;
    };
    options.deleteCredential = [this]() -> QCoro::Task<void> {
      co_await async::nextTurn();
      _store.reset();
    };
    options.clientId = kClientId;
    options.clientSecret = kClientSecret;
    options.authorizationEndpoint = _google.authorizationEndpoint();
    options.tokenEndpoint = _google.tokenEndpoint();
    options.openUrl = _browser.opener();
    return GoogleDesktopSignIn(options);
  }

  // Only DesktopSignInError is caught, so any other exception escapes and fails the test; a
  // sign-in that succeeds records a failure and returns an empty message.
  std::string failureOf(GoogleDesktopSignIn signIn) {
    try {
      async::blockingWait(signIn.signIn());
    } catch (const DesktopSignInError& error) {
      return error.what();
    }
    ADD_FAILURE() << "the sign-in did not fail";
    return {};
  }

  GoogleOAuthFake _google{kClientId, kClientSecret, kTokens};
  Browser _browser;
  std::optional<std::string> _store;
  int _saves = 0;
};

TEST_F(GoogleDesktopSignInTest, BrowserFlowExchangesTheCodeWithPkceAndStoresTheRecord) {
  const test_support::LogCapture logs;
  const auto record = async::blockingWait(signIn().signIn());

  const CredentialRecord expected{kTokens.accessToken, kTokens.idToken, kTokens.refreshToken};
  EXPECT_EQ(record, expected);
  EXPECT_EQ(_store, expected.toJson());
  EXPECT_EQ(_saves, 1);

  ASSERT_EQ(_google.authorizationRequests().size(), 1u);
  auto authorization = _google.authorizationRequests()[0];
  EXPECT_EQ(authorization["scope"], "openid email profile");
  EXPECT_EQ(authorization["redirect_uri"], "http://127.0.0.1:8000/");
  EXPECT_EQ(authorization["client_id"], kClientId);
  EXPECT_EQ(authorization["code_challenge_method"], "S256");
  EXPECT_GE(authorization["state"].size(), 32u);
  // The client secret may appear only in the token exchange checked below, never in the
  // authorization address.
  EXPECT_EQ(authorization.count("client_secret"), 0u);
  ASSERT_EQ(_google.tokenRequests().size(), 1u);
  auto exchange = _google.tokenRequests()[0];
  EXPECT_EQ(exchange["client_secret"], kClientSecret);
  // Recomputing the challenge from the verifier sent in the exchange shows that both belong to one
  // PKCE pair.
  EXPECT_EQ(codeChallengeFor(exchange["code_verifier"]), authorization["code_challenge"]);

  // The browser reads the page on its own time: the sign-in may end before the page arrives.
  ASSERT_TRUE(QTest::qWaitFor([this] { return _browser.pageLoaded(); }, 5000));
  EXPECT_EQ(_browser.pageStatus(), 200);
  // The listener must have closed once the page was served.
  EXPECT_TRUE(portIsFree(8000));
  // No log line may contain a token, the code, the state or the client secret.
  EXPECT_EQ(logs.lineWithAnyOf({kTokens.accessToken, kTokens.idToken, kTokens.refreshToken, "fake-code",
                                authorization["state"], kClientSecret}),
            std::nullopt);
}

TEST_F(GoogleDesktopSignInTest, TakesTheTokensFromTheTokenReplyOnlyNeverFromTheRedirect) {
  // Tokens placed in the redirect must be ignored, so the record holds only what the token reply
  // gave.
  _google.addToRedirects("id_token", "eyJ.from-the-redirect");
  _google.addToRedirects("access_token", "ya29.from-the-redirect");
  EXPECT_EQ(async::blockingWait(signIn().signIn()),
            (CredentialRecord{kTokens.accessToken, kTokens.idToken, kTokens.refreshToken}));

  // Cleared so that the next sign-in cannot reuse the record just stored and must go through the
  // browser again.
  _store.reset();
  // An empty id token in the reply must fail the sign-in and leave the store empty.
  _google.setTokens({kTokens.accessToken, "", kTokens.refreshToken});
  const std::string message = failureOf(signIn());
  EXPECT_NE(message.find("the token reply lacks the access token or the id token"), std::string::npos) << message;
  EXPECT_FALSE(_store.has_value());
}

// Each visit reaches the redirect listener while the user is on Google's page; then Google's
// real redirect must still complete the sign-in, no secret may show in a log line, and every
// descriptor must come back.
TEST_F(GoogleDesktopSignInTest, WithstandsHostileVisitsAndStillTakesGooglesRedirect) {
  // The same clock is given to each Hostile, so time in these runs moves only when the test or a
  // visit advances it.
  auto clock = std::make_shared<async::ManualScheduler>();
  async::ScopedScheduler scoped(clock);
  const test_support::LogCapture logs;
  std::vector<std::string> secrets{kTokens.accessToken, kTokens.idToken, kTokens.refreshToken, "fake-code",
                                   kClientSecret};

  std::vector<test_support::HostileVisit> visits = test_support::hostileVisits();
  struct Refused {
    const char* name;
    const char* target;  // @ stands for the sign-in's state
    const char* status;
    const char* method = "GET";
  };
  for (const Refused& refused : std::vector<Refused>{
           {"a forged state", "/?code=forged-code&state=forged-state", "403 Forbidden"},
           {"no state", "/?code=forged-code", "403 Forbidden"},
           {"the state twice", "/?code=forged-code&state=@&state=forged-state", "403 Forbidden"},
           {"a refusal with a forged state", "/?error=access_denied&state=forged-state", "403 Forbidden"},
           {"the state without a code", "/?state=@", "400 Bad Request"},
           {"another path", "/favicon.ico", "404 Not Found"},
           {"POST", "/?code=forged-code&state=@", "405 Method Not Allowed", "POST"},
       }) {
    visits.push_back({refused.name, [refused](test_support::Hostile& hostile) {
                        std::string target = refused.target;
                        // The state is the text after the last = of the taken target, which is
                        // built below as the real redirect with a forged code. For a target ending
                        // in state=abc, /?state=@ becomes /?state=abc.
                        const std::string state = hostile.takenTarget.substr(hostile.takenTarget.rfind('=') + 1);
                        if (const auto at = target.find('@'); at != std::string::npos) target.replace(at, 1, state);
                        hostile.expectRefused(hostile.request(target, {}, refused.method), refused.status);
                      }});
  }

  for (const test_support::HostileVisit& visit : visits) {
    SCOPED_TRACE(visit.name);
    const std::size_t descriptorsBefore = test_support::openDescriptors();
    {
      Browser browser;
      // Navigation is off, so the hostile visit happens before the test follows Google's address
      // itself.
      browser.navigate = false;
      GoogleDesktopSignInOptions options = signIn().options();
      options.openUrl = browser.opener();
      // Emptied, as in the refusal cases below, so that the store filled by earlier visits is not
      // read and each visit runs the browser flow.
      options.retrieveCredential = {};
      GoogleDesktopSignIn sut(options);
      BackgroundSignIn running(sut);
      ASSERT_TRUE(QTest::qWaitFor([&] { return !browser.opened.empty(); }));
      const std::string state =
          QUrlQuery(QUrl(QString::fromStdString(browser.opened.back()))).queryItemValue("state").toStdString();
      // Each visit's state joins the secrets that the final log check searches for.
      secrets.push_back(state);

      test_support::Hostile hostile{8000, clock, "/?code=forged-code&state=" + state, {}};
      visit.run(hostile);
      // Google's real redirect, sent after the hostile visit, must still finish the sign-in with
      // the fake's tokens.
      browser.follow(browser.opened.back());
      ASSERT_TRUE(QTest::qWaitFor([&] { return running.done(); }));
      EXPECT_EQ(running.record(), (CredentialRecord{kTokens.accessToken, kTokens.idToken, kTokens.refreshToken}));
      ASSERT_TRUE(QTest::qWaitFor([&] { return browser.pageLoaded(); }, 5000));
      EXPECT_EQ(browser.pageStatus(), 200);
      EXPECT_TRUE(portIsFree(8000));
    }
    // Descriptors may close after the block ends, so the count is polled rather than read once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return test_support::openDescriptors() <= descriptorsBefore; }))
        << test_support::openDescriptors() - descriptorsBefore << " descriptors left open";
  }
  EXPECT_EQ(logs.lineWithAnyOf(secrets), std::nullopt);
}

TEST_F(GoogleDesktopSignInTest, CodeChallengeIsTheS256OfTheVerifier) {
  // The worked example of the PKCE standard.
  EXPECT_EQ(codeChallengeFor("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
            "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

// The limit is 60 seconds of the manual clock. After 59 seconds the sign-in still waits and holds
// port 8000; one more second ends it with no record, no save and the port freed.
TEST_F(GoogleDesktopSignInTest, EndsWithoutRecordWhenTheTimeLimitPasses) {
  auto clock = std::make_shared<async::ManualScheduler>();
  async::ScopedScheduler scoped(clock);
  _browser.navigate = false;
  auto sut = signIn();
  BackgroundSignIn running(sut);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !_browser.opened.empty(); }));

  clock->advance(59s);
  EXPECT_FALSE(running.done());
  EXPECT_FALSE(portIsFree(8000));
  clock->advance(1s);
  ASSERT_TRUE(QTest::qWaitFor([&] { return running.done(); }));
  EXPECT_EQ(running.record(), std::nullopt);
  EXPECT_EQ(_saves, 0);
  EXPECT_TRUE(portIsFree(8000));
}

TEST_F(GoogleDesktopSignInTest, RedirectWithForgedStateMakesNoTokenRequest) {
  auto clock = std::make_shared<async::ManualScheduler>();
  async::ScopedScheduler scoped(clock);
  // Replaces the state, so the redirect that reaches the listener carries forged in place of the
  // real value.
  _browser.tamper = [](QUrlQuery& query) {
    query.removeAllQueryItems("state");
    query.addQueryItem("state", "forged");
  };
  auto sut = signIn();
  BackgroundSignIn running(sut);
  ASSERT_TRUE(QTest::qWaitFor([&] { return _browser.pageLoaded(); }));
  // The listener judged the redirect before it answered the page.
  async::runPendingWork();
  // Also delivers queued Qt events, so any token request the redirect could have caused has been
  // made before the checks.
  QCoreApplication::sendPostedEvents();

  EXPECT_EQ(_google.authorizationRequests().size(), 1u);
  EXPECT_TRUE(_google.tokenRequests().empty());
  EXPECT_FALSE(running.done());
  // Only the time limit ends this run; the forged redirect neither completes it nor fails it
  // early.
  clock->advance(60s);
  ASSERT_TRUE(QTest::qWaitFor([&] { return running.done(); }));
  EXPECT_EQ(running.record(), std::nullopt);
  EXPECT_TRUE(_google.tokenRequests().empty());
  EXPECT_FALSE(_store.has_value());
}

TEST_F(GoogleDesktopSignInTest, RefusalsOfGoogleFailTheSignInAndStoreNothing) {
  struct Case {
    const char* name;
    std::function<void(GoogleOAuthFake&, Browser&)> arrange;
    const char* reason;
  };
  const std::vector<Case> cases{
      {"wrong PKCE verifier",
       [](GoogleOAuthFake&, Browser& browser) {
         // The challenge is swapped for one made from a different random 64-character verifier, so
         // the fake refuses the exchange made with the real verifier.
         browser.tamper = [](QUrlQuery& query) {
           query.removeAllQueryItems("code_challenge");
           const std::string otherVerifier = loopback_http::randomUrlSafeText(64);
           query.addQueryItem("code_challenge", QString::fromStdString(codeChallengeFor(otherVerifier)));
         };
       },
       "HTTP 400, invalid_grant"},
      {"user declines", [](GoogleOAuthFake& google, Browser&) { google.declineNextAuthorization(); }, "access_denied"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Browser browser;
    c.arrange(_google, browser);
    GoogleDesktopSignInOptions options = signIn().options();
    options.openUrl = browser.opener();
    options.retrieveCredential = {};
    const std::string message = failureOf(GoogleDesktopSignIn(options));
    EXPECT_NE(message.find(c.reason), std::string::npos) << message;
    // The failure message must not carry the access token.
    EXPECT_EQ(message.find(kTokens.accessToken), std::string::npos);
    EXPECT_FALSE(_store.has_value());
    // Even a failed sign-in must release the listener's port.
    EXPECT_TRUE(portIsFree(8000));
  }
}

TEST_F(GoogleDesktopSignInTest, BusyRedirectPortFailsWithClearErrorBeforeOpeningTheBrowser) {
  QTcpServer holder;
  ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 8000));

  const std::string message = failureOf(signIn());
  // The error must name the busy address, and no browser may have been opened.
  EXPECT_NE(message.find("127.0.0.1:8000"), std::string::npos) << message;
  EXPECT_TRUE(_browser.opened.empty());
}

TEST_F(GoogleDesktopSignInTest, StoredRecordIsReusedWithoutBrowserAndSignOutDeletesIt) {
  // A record without a refresh token is still accepted for reuse.
  const CredentialRecord stored{"ya29.stored", "eyJ.stored", std::nullopt};
  _store = stored.toJson();
  auto sut = signIn();

  EXPECT_EQ(async::blockingWait(sut.signIn()), stored);
  EXPECT_TRUE(_browser.opened.empty());
  EXPECT_TRUE(_google.authorizationRequests().empty());

  // Signing out empties the store, so the next sign-in opens the browser exactly once and gets the
  // fake's tokens.
  async::blockingWait(sut.signOut());
  EXPECT_FALSE(_store.has_value());
  EXPECT_EQ(async::blockingWait(sut.signIn())->accessToken, kTokens.accessToken);
  EXPECT_EQ(_browser.opened.size(), 1u);
}

TEST_F(GoogleDesktopSignInTest, DamagedStoredRecordIsReplacedByABrowserSignIn) {
  // JSON holding only an access token is treated as damaged: the browser flow runs and its record
  // overwrites the store.
  _store = "{\"access_token\":\"only-half\"}";

  const auto record = async::blockingWait(signIn().signIn());
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->idToken, kTokens.idToken);
  EXPECT_EQ(CredentialRecord::fromJson(*_store), record);
}

}  // namespace
}  // namespace zovra::desktop_sign_in
