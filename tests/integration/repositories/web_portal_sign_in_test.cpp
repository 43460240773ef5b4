/*
 * Tests the Apple sign-in, which opens a web portal in the browser and waits for a callback on a
 * local loopback port, against the Auth emulator; it also covers sign-out, Google sign-in without
 * an OAuth client, and the providers that build the repository on the engine's plugins.
 * BrowserLinkOpener stands in for the system browser: onOpen receives the portal address and may
 * load callback requests, while opened, checked and lastPage record what happened. Most tests
 * check the result, currentUser, the page served, that the port is freed afterwards, and that no
 * token or state value reaches the console.
 */
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <QUrlQuery>
#include <gtest/gtest.h>

#include "app/providers/auth_state_provider.h"
#include "app/repositories/auth_repository_provider.h"
#include "app/services/app_config_provider.h"
#include "app/services/ui_engine_provider.h"
#include "async/blocking_wait.h"
#include "async/loop.h"
#include "async/manual_scheduler.h"
#include "backend/plugins/backend_auth.h"
#include "engine/ui_engine.h"
#include "portal_sign_in/success_page.h"
#include "state/container.h"
#include "support/fixture_engine.h"
#include "support/loopback_probe.h"
#include "support/peers/auth_emulator.h"
#include "support/peers/peer_suite.h"
#include "support/sign_in_test_support.h"
#include "support/stream_recorder.h"

// The Apple sign-in through the web portal, sign-out and the providers, against the Auth
// emulator. The credential store is unreachable here, so every Google sign-out fails inside
// and must not show.
namespace zovra::app {
namespace {

using namespace std::chrono_literals;
using async::blockingWait;
using testing::AuthEmulator;
using testing::unsignedIdToken;

const std::string kPortal = "https://portal.example.com";
const QByteArray kAppleClaims = R"({"sub":"apple-77","email":"bo@privaterelay.appleid.com","email_verified":true})";

// The environment is registered with gtest during static initialization, so it is set up before
// any test in the program runs.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new UnreachableCredentialStore);

class WebPortalSignInTest : public testing::PeerSuite<AuthEmulator> {
 protected:
  // Pairs the sign-in result with everything printed while it ran, so console checks cover the
  // whole sign-in.
  struct Outcome {
    std::optional<backend::SignInResult> result;
    std::string console;
  };

  Outcome signInWithApple() {
    ::testing::internal::CaptureStdout();
    auto result = blockingWait(repository->signInWithApple());
    return {std::move(result), ::testing::internal::GetCapturedStdout()};
  }

  // A fresh fixture per test gives each test its own repository, built from portalSettings for
  // kPortal; states lasts across the rows of one test so a repeated state value is caught.
  std::string idToken = unsignedIdToken(kAppleClaims);
  std::shared_ptr<backend::Auth> auth =
      backend::Auth::create({AuthEmulator::kApiKey, peer->identityToolkitUrl(), peer->secureTokenUrl()});
  std::shared_ptr<BrowserLinkOpener> browser = std::make_shared<BrowserLinkOpener>();
  std::shared_ptr<FirebaseAuthRepository> repository =
      std::make_shared<FirebaseAuthRepository>(auth, browser, portalSettings(kPortal));
  std::vector<std::string> states;
};

TEST_F(WebPortalSignInTest, CallbackWithTokensSignsInShowsThePageAndClosesTheServer) {
  // One row has no access token and one has an encoded access token, which must not be printed
  // either.
  for (const std::string accessToken : {"", "&access_token=apple-access%2Fx"}) {
    SCOPED_TRACE(accessToken);
    peer->reset();
    browser->onOpen = returnTo("/callback?id_token=" + idToken + accessToken);
    const Outcome outcome = signInWithApple();

    ASSERT_TRUE(outcome.result.has_value()) << outcome.console;
    EXPECT_EQ(outcome.result->user.email, "bo@privaterelay.appleid.com");
    EXPECT_EQ(outcome.result->additionalUserInfo->providerId, "apple.com");
    EXPECT_EQ(repository->currentUser(), outcome.result->user);

    const std::string opened = browser->opened.back();
    const std::string state = stateOf(opened);
    // The portal address carries desktop=true, the loopback port and a 32-character state; no
    // state may repeat across sign-ins.
    EXPECT_EQ(opened, kPortal + "/signin?desktop=true&port=" + std::to_string(portOf(opened)) + "&state=" + state);
    EXPECT_EQ(state.size(), 32u);
    EXPECT_EQ(std::count(states.begin(), states.end(), state), 0) << "a state used twice";
    states.push_back(state);
    EXPECT_EQ(browser->checked.back(), opened);
    QNetworkReply* page = browser->lastPage();
    EXPECT_EQ(BrowserLinkOpener::statusOf(page), 200);
    EXPECT_EQ(page->header(QNetworkRequest::ContentTypeHeader).toString(), "text/html; charset=utf-8");
    EXPECT_EQ(page->readAll().toStdString(), portal_sign_in::successPage(kPortal));
    // After the callback the loopback server must have closed, so its port is free again.
    EXPECT_TRUE(portIsFree(portOf(opened)));

    EXPECT_NE(outcome.console.find("Apple sign in on desktop\n"), std::string::npos) << outcome.console;
    EXPECT_EQ(outcome.console.find("Web Portal Auth Error"), std::string::npos) << outcome.console;
    EXPECT_EQ(leakedSecret(outcome.console, {idToken, "apple-access", state}), std::nullopt) << outcome.console;
  }
}

// Another program or page sends the browser to the callback first, with tokens of its own;
// the real callback still signs the user in, and with the switch on only the portal's state
// counts.
TEST_F(WebPortalSignInTest, ForgedCallbacksAreRefusedAndTheRealOneStillSignsIn) {
  struct Row {
    const char* name;
    bool requireState;
    std::string forgedQuery;  // @ stands for the sign-in's state
    std::string forgedHost;   // empty: the loopback address
    std::string forgedHeaders;
    std::string realQuery;
  };
  const std::string forgedToken = unsignedIdToken(R"({"sub":"apple-forged","email":"eve@attacker.example"})");
  const std::vector<Row> rows{
      {"a page elsewhere", false, "?id_token=" + forgedToken, "", "Origin: https://attacker.example\r\n", ""},
      {"a page elsewhere, without token", false, "", "", "Referer: https://attacker.example/\r\n", ""},
      {"a rebound host name", false, "?id_token=" + forgedToken, "attacker.example", "", ""},
      {"a forged state", true, "?id_token=" + forgedToken + "&state=forged", "", "", "&state=@"},
      {"no state", true, "?id_token=" + forgedToken, "", "", "&state=@"},
  };
  // Each row builds its own repository, because webPortalRequireState is read from the settings it
  // is constructed with.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    peer->reset();
    SignInSettings settings = portalSettings(kPortal);
    settings.webPortalRequireState = row.requireState;
    auto guarded = std::make_shared<FirebaseAuthRepository>(auth, browser, settings);
    std::string refusal;
    // The forged request goes out first over a raw connection; the server must close it before the
    // real callback is loaded through the browser.
    browser->onOpen = [&](BrowserLinkOpener& opener, const std::string& url) {
      auto withState = [&](std::string text) {
        if (const auto at = text.find('@'); at != std::string::npos) text.replace(at, 1, stateOf(url));
        return text;
      };
      const std::string port = std::to_string(portOf(url));
      test_support::RawConnection forged(portOf(url));
      forged.send("GET /callback" + withState(row.forgedQuery) + " HTTP/1.1\r\nHost: " +
                  (row.forgedHost.empty() ? "127.0.0.1" : row.forgedHost) + ":" + port + "\r\n" +
                  row.forgedHeaders + "\r\n");
      EXPECT_TRUE(forged.waitUntilClosed());
      refusal = forged.statusLine();
      opener.load(callbackAddress(url, "/callback?id_token=" + idToken + withState(row.realQuery)));
    };
    ::testing::internal::CaptureStdout();
    const auto result = blockingWait(guarded->signInWithApple());
    const std::string console = ::testing::internal::GetCapturedStdout();

    // A space followed by 4 in the status line means the forged request got a 4xx status, while
    // the real callback still signs in and gets 200.
    EXPECT_NE(refusal.find(" 4"), std::string::npos) << refusal;
    ASSERT_TRUE(result.has_value()) << console;
    EXPECT_EQ(result->user.email, "bo@privaterelay.appleid.com");
    EXPECT_EQ(BrowserLinkOpener::statusOf(browser->lastPage()), 200);
    EXPECT_EQ(leakedSecret(console, {idToken, forgedToken, stateOf(browser->opened.back())}), std::nullopt) << console;
  }
}

// For all three queries, whether there is no token at all, only an access token, or an empty
// id_token, the success page is still served and the server still closes. No one is signed in and
// nothing is printed as an error.
TEST_F(WebPortalSignInTest, CallbackWithoutUsableIdTokenShowsThePageAndSignsNobodyIn) {
  for (const std::string query : {"", "?access_token=only-access", "?id_token=&access_token=only-access"}) {
    SCOPED_TRACE(query);
    browser->onOpen = returnTo("/callback" + query);
    const Outcome outcome = signInWithApple();

    EXPECT_EQ(outcome.result, std::nullopt);
    EXPECT_EQ(repository->currentUser(), std::nullopt);
    EXPECT_EQ(BrowserLinkOpener::statusOf(browser->lastPage()), 200);
    EXPECT_EQ(browser->lastPage()->readAll().toStdString(), portal_sign_in::successPage(kPortal));
    EXPECT_EQ(outcome.console.find("Web Portal Auth Error"), std::string::npos) << outcome.console;
    EXPECT_TRUE(portIsFree(portOf(browser->opened.back())));
  }
}

// The favicon request gets 404 and the server keeps waiting; the real callback is sent only after
// that reply finishes, so both arrive on the same running server.
TEST_F(WebPortalSignInTest, RequestForAnotherPathIsRefusedAndTheCallbackStillAwaited) {
  QNetworkReply* stray = nullptr;
  browser->onOpen = [&](BrowserLinkOpener& opener, const std::string& url) {
    stray = opener.load(callbackAddress(url, "/favicon.ico"));
    QObject::connect(stray, &QNetworkReply::finished, stray, [this, &opener, url] {
      opener.load(callbackAddress(url, "/callback?id_token=" + idToken));
    });
  };
  const Outcome outcome = signInWithApple();

  ASSERT_NE(stray, nullptr);
  EXPECT_EQ(BrowserLinkOpener::statusOf(stray), 404);
  ASSERT_TRUE(outcome.result.has_value()) << outcome.console;
  EXPECT_EQ(outcome.result->user.email, "bo@privaterelay.appleid.com");
}

// Both failures print a "Web Portal Auth Error" line and end without a result. When the launcher
// refuses, nothing is opened but the address is still checked, which is why the port is read from
// checked.
TEST_F(WebPortalSignInTest, FailuresArePrintedAsWebPortalErrorsAndEndWithoutResult) {
  struct Row {
    const char* name;
    bool launchable;
    std::string callback;
    std::string line;
  };
  const std::vector<Row> rows{
      {"launcher refuses the portal", false, "", "Web Portal Auth Error: Could not launch login portal.\n"},
      {"backend refuses the id token", true, "/callback?id_token=not-a-jwt",
       "Web Portal Auth Error: [auth/invalid-idp-response] "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    browser->launchable = row.launchable;
    browser->opened.clear();
    browser->onOpen = returnTo(row.callback);
    const Outcome outcome = signInWithApple();

    EXPECT_EQ(outcome.result, std::nullopt);
    EXPECT_EQ(repository->currentUser(), std::nullopt);
    EXPECT_NE(outcome.console.find(row.line), std::string::npos) << outcome.console;
    EXPECT_EQ(browser->opened.size(), row.launchable ? 1u : 0u);
    EXPECT_TRUE(portIsFree(portOf(browser->checked.back())));
    EXPECT_EQ(outcome.console.find("not-a-jwt"), std::string::npos) << outcome.console;
  }
}

// The manual scheduler replaces the clock, so five minutes pass instantly: at 299 s the sign-in is
// still waiting and holds its port, and one more second ends it with no result and frees the port.
TEST_F(WebPortalSignInTest, CallbackThatNeverComesEndsAfterFiveMinutes) {
  auto clock = std::make_shared<async::ManualScheduler>();
  async::ScopedScheduler scoped(clock);
  BackgroundSignIn running([repository = repository] { return repository->signInWithApple(); });
  ASSERT_TRUE(QTest::qWaitFor([&] { return !browser->opened.empty(); }));

  clock->advance(299s);
  async::runPendingWork();
  EXPECT_FALSE(running.done());
  EXPECT_FALSE(portIsFree(portOf(browser->opened.back())));
  clock->advance(1s);
  ASSERT_TRUE(QTest::qWaitFor([&] { return running.done(); }));
  EXPECT_EQ(running.result(), std::nullopt);
  EXPECT_TRUE(portIsFree(portOf(browser->opened.back())));
}

// The Google sign-out fails inside because the credential store cannot be reached; neither call
// may throw, and the session still ends with a null auth state.
TEST_F(WebPortalSignInTest, SignOutEndsTheSessionWhileTheGoogleSignOutFailsQuietly) {
  browser->onOpen = returnTo("/callback?id_token=" + idToken);
  ASSERT_TRUE(signInWithApple().result.has_value());
  testing::StreamRecorder<std::optional<backend::User>> states(repository->authStateChanges());
  ASSERT_TRUE(states.waitForEvents(1));
  ASSERT_NE(states.events[0], std::nullopt);

  ::testing::internal::CaptureStdout();
  EXPECT_NO_THROW(blockingWait(repository->signOut()));
  EXPECT_NO_THROW(blockingWait(FirebaseAuthRepository::signOutGoogle()));
  const std::string console = ::testing::internal::GetCapturedStdout();

  ASSERT_TRUE(states.waitForEvents(2));
  EXPECT_EQ(states.events[1], std::nullopt);
  EXPECT_EQ(repository->currentUser(), std::nullopt);
  EXPECT_EQ(console.rfind("Error during Google sign out: ", 0), 0u) << console;
}

// Without an OAuth client the Google sign-in returns nothing and opens no page, printing the
// reason instead.
TEST_F(WebPortalSignInTest, GoogleSignInWithoutOAuthClientSaysSoAndOpensNothing) {
  ::testing::internal::CaptureStdout();
  const auto result = blockingWait(repository->signInWithGoogle());
  const std::string console = ::testing::internal::GetCapturedStdout();

  EXPECT_EQ(result, std::nullopt);
  EXPECT_TRUE(browser->opened.empty());
  EXPECT_EQ(console.rfind("General sign in error: The Google sign-in has no OAuth client", 0), 0u) << console;
}

// What the host registers: the kit's authentication and the link opener.
class EngineAuth final : public backend::BackendAuth {
 public:
  // Wraps the test's own Auth object, so repositories built by the providers share the session
  // with calls made on auth directly.
  explicit EngineAuth(std::shared_ptr<backend::Auth> auth) : _auth(std::move(auth)) {}
  std::shared_ptr<backend::Auth> auth() override { return _auth; }

 private:
  std::shared_ptr<backend::Auth> _auth;
};

// The fixture engine is given the Auth wrapper and the test browser as plugins, and the container
// reads the engine and the configuration through overrides.
TEST_F(WebPortalSignInTest, ProvidersBuildTheRepositoryOnTheEnginesPluginsAndFollowTheUser) {
  auto engine = test_support::startFixtureEngine(FIXTURE_APP_MODULE);
  engine->pluginRegistrar(backend::BackendAuth::kPluginName)
      ->bind<backend::BackendAuth>(std::make_shared<EngineAuth>(auth));
  engine->pluginRegistrar(plugins::LinkOpenerPlugin::kPluginName)->bind<plugins::LinkOpenerPlugin>(browser);
  AppConfig config;
  config.signIn.webPortalAddress = "https://configured.example.org";
  auto root = state::Container::create(
      {uiEngineProvider.overrideWithValue(engine.get()), appConfigProvider.overrideWithValue(config)});

  const auto built = root->read(authRepositoryProvider);
  ASSERT_NE(std::dynamic_pointer_cast<FirebaseAuthRepository>(built), nullptr);
  async::runPendingWork();
  // Reading the provider again after pending work returns the same instance.
  EXPECT_EQ(root->read(authRepositoryProvider), built) << "kept for the life of the application";

  // The portal address comes from configuration.
  browser->launchable = false;
  ::testing::internal::CaptureStdout();
  blockingWait(built->signInWithApple());
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(browser->checked.back().rfind("https://configured.example.org/signin?desktop=true&port=", 0), 0u);

  // listen keeps authStateProvider alive; it first yields a null user, then the user of a sign-in
  // made directly on auth. Once the listener is cancelled, the auth state provider is discarded
  // but the repository provider stays.
  auto router = root->listen(authStateProvider, [](const auto&, const auto&) {});
  const auto user = [&] { return root->read(authStateProvider).value(); };
  ASSERT_TRUE(QTest::qWaitFor([&] { return user().has_value(); }));
  EXPECT_EQ(*user(), std::nullopt);

  const backend::SignInResult signedIn =
      blockingWait(auth->signInWithCredential(backend::AuthCredential::oauth("apple.com", idToken)));
  ASSERT_TRUE(QTest::qWaitFor([&] { return *user() == signedIn.user; }));

  router.cancel();
  async::runPendingWork();
  EXPECT_FALSE(root->exists(authStateProvider)) << "discarded when nothing watches it";
  EXPECT_TRUE(root->exists(authRepositoryProvider));
}

}  // namespace
}  // namespace zovra::app
