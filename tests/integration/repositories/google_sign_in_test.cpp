/*
 * Runs FirebaseAuthRepository's Google sign-in end to end: GoogleOAuthFake serves the
 * authorization and token endpoints, the Auth emulator is the backend, and the credential record
 * sits in the credential store under kGoogleCredentialEntry. The suite starts the emulator through
 * PeerSuite and the OAuth fake once. Each test removes any stored record and, by default, has the
 * browser load every URL it is asked to open, which completes the authorization at the fake. The
 * tests cover the browser flow, reuse of a stored record, failures before the backend is reached,
 * and the sixty-second limit, driven by a manual scheduler.
 */
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <QTcpServer>
#include <gtest/gtest.h>

#include "async/blocking_wait.h"
#include "async/loop.h"
#include "async/manual_scheduler.h"
#include "credential_store/credential_store.h"
#include "desktop_sign_in/credential_record.h"
#include "peers/google_oauth/google_oauth_fake.h"
#include "support/peers/auth_emulator.h"
#include "support/peers/peer_suite.h"
#include "support/sign_in_test_support.h"
#include "support/stream_recorder.h"
#include "support/text_lines.h"

// Google sign-in end to end: the repository's Google client against a fake of Google's OAuth
// endpoints, its record in a private keyring, and the Auth emulator.
namespace zovra::app {
namespace {

using namespace std::chrono_literals;
using async::blockingWait;
using desktop_sign_in::CredentialRecord;
using peers::GoogleOAuthFake;
using testing::AuthEmulator;
using testing::unsignedIdToken;

// The fake accepts only this client, and the tests check that it appears in the requests.
const char* const kClientId = "123456789012-abcdefghijklmnopqrstuvwxyz012345.apps.googleusercontent.com";
const char* const kClientSecret = "GOCSPX-fake-secret-0123456789abcd";
// The `name` claim becomes the user's displayName, which the first test checks.
const QByteArray kClaims =
    R"({"sub":"g-123","email":"ann@example.com","email_verified":true,"name":"Ann Marie Lee",)"
    R"("picture":"https://example.com/ann.png","given_name":"Ann","family_name":"Lee"})";

GoogleOAuthFake::Tokens googleTokens() { return {"ya29.fake-access", unsignedIdToken(kClaims), "1//fake-refresh"}; }

// Gives nullopt when no record is stored, which is what the tests expect after sign-out and after
// a failure.
std::optional<std::string> storedRecord() {
  const credential_store::CredentialStore store;
  return blockingWait(store.read(FirebaseAuthRepository::kGoogleCredentialEntry));
}

class GoogleSignInTest : public testing::PeerSuite<AuthEmulator> {
 protected:
  static void SetUpTestSuite() {
    testing::PeerSuite<AuthEmulator>::SetUpTestSuite();
    // Created after the peer suite starts and reset before it stops, since the fake's endpoints
    // are read by each test's repository.
    google = std::make_unique<GoogleOAuthFake>(kClientId, kClientSecret, googleTokens());
  }
  static void TearDownTestSuite() {
    google.reset();
    testing::PeerSuite<AuthEmulator>::TearDownTestSuite();
  }

  void SetUp() override {
    testing::PeerSuite<AuthEmulator>::SetUp();
    const credential_store::CredentialStore store;
    blockingWait(store.remove(FirebaseAuthRepository::kGoogleCredentialEntry));
    // Loading the URL carries the authorization to the fake and back to the repository's redirect.
    browser->onOpen = [](BrowserLinkOpener& opener, const std::string& url) { opener.load(url); };
  }

  // Member initialisers run for each test, using the peer and `google` that the suite has already
  // started.
  std::shared_ptr<backend::Auth> auth =
      backend::Auth::create({AuthEmulator::kApiKey, peer->identityToolkitUrl(), peer->secureTokenUrl()});
  std::shared_ptr<BrowserLinkOpener> browser = std::make_shared<BrowserLinkOpener>();
  // The desktop client as configured, Google's endpoints being the fake's.
  std::shared_ptr<FirebaseAuthRepository> repository = std::make_shared<FirebaseAuthRepository>(
      auth, browser,
      SignInSettings{.googleClientId = kClientId,
                     .googleClientSecret = kClientSecret,
                     .googleAuthorizationEndpoint = google->authorizationEndpoint(),
                     .googleTokenEndpoint = google->tokenEndpoint(),
                     .webPortalAddress = "https://portal.example.com"});

  static inline std::unique_ptr<GoogleOAuthFake> google;
};

TEST_F(GoogleSignInTest, BrowserSignInGivesTheBackendUserAndKeepsTheRecordUntilSignOut) {
  testing::StreamRecorder<std::optional<backend::User>> states(repository->authStateChanges());
  // The first event is the signed-out state, before any sign-in.
  ASSERT_TRUE(states.waitForEvents(1));

  ::testing::internal::CaptureStdout();
  const auto result = blockingWait(repository->signInWithGoogle());
  const std::string console = ::testing::internal::GetCapturedStdout();

  ASSERT_TRUE(result.has_value()) << console;
  EXPECT_EQ(result->user.email, "ann@example.com");
  EXPECT_EQ(result->user.displayName, "Ann Marie Lee");
  ASSERT_TRUE(result->additionalUserInfo);
  EXPECT_EQ(result->additionalUserInfo->providerId, "google.com");
  EXPECT_EQ(repository->currentUser(), result->user);
  ASSERT_TRUE(states.waitForEvents(2));
  EXPECT_EQ(states.events[1], result->user);
  EXPECT_EQ(test_support::textLines(console),
            (std::vector<std::string>{"credential: providerId: google.com, signInMethod: google.com",
                                      "signin: " + result->user.uid, ""}));
  const GoogleOAuthFake::Tokens tokens = googleTokens();
  // No token of the exchange may appear in the console.
  EXPECT_EQ(leakedSecret(console, {tokens.accessToken, tokens.idToken, tokens.refreshToken}), std::nullopt);

  // The client as configured: the desktop client, its scopes, the fixed loopback redirect.
  ASSERT_FALSE(google->authorizationRequests().empty());
  auto authorization = google->authorizationRequests().back();
  EXPECT_EQ(authorization["client_id"], kClientId);
  EXPECT_EQ(authorization["scope"], "openid email profile");
  EXPECT_EQ(authorization["redirect_uri"], "http://127.0.0.1:8000/");
  EXPECT_EQ(google->tokenRequests().back().at("client_secret"), kClientSecret);

  // The successful exchange is saved as a JSON record holding the access token it received.
  const auto stored = storedRecord();
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(CredentialRecord::fromJson(*stored)->accessToken, tokens.accessToken);

  // Signing out emits null, clears the current user and removes the stored record.
  blockingWait(repository->signOut());
  ASSERT_TRUE(states.waitForEvents(3));
  EXPECT_EQ(states.events[2], std::nullopt);
  EXPECT_EQ(repository->currentUser(), std::nullopt);
  EXPECT_EQ(storedRecord(), std::nullopt);
}

TEST_F(GoogleSignInTest, StoredRecordIsUsedWithoutTheBrowserAndABackendRefusalIsPrinted) {
  struct Row {
    const char* name;
    CredentialRecord record;
    bool signsIn;
    std::vector<std::string> console;
  };
  // A record with a valid id token signs in without a browser. A record whose id token the
  // emulator refuses fails with the backend's error code printed.
  const std::vector<Row> rows{
      {"usable record", {"ya29.stored", unsignedIdToken(kClaims), std::nullopt}, true, {}},
      {"record the backend refuses",
       {"ya29.stored", "not-a-jwt", std::nullopt},
       false,
       {"Firebase Auth Error: invalid-idp-response", "Firebase Auth Message: "}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const credential_store::CredentialStore store;
    blockingWait(store.write(FirebaseAuthRepository::kGoogleCredentialEntry, row.record.toJson()));

    ::testing::internal::CaptureStdout();
    const auto result = blockingWait(repository->signInWithGoogle());
    const std::string console = ::testing::internal::GetCapturedStdout();

    EXPECT_EQ(result.has_value(), row.signsIn) << console;
    EXPECT_EQ(repository->currentUser().has_value(), row.signsIn);
    // With a record present, the browser is never opened, even when the backend refuses it.
    EXPECT_TRUE(browser->opened.empty());
    for (const std::string& line : row.console) EXPECT_NE(console.find(line), std::string::npos) << console;
    EXPECT_EQ(leakedSecret(console, {row.record.accessToken, row.record.idToken}), std::nullopt) << console;
  }
}

TEST_F(GoogleSignInTest, FailuresBeforeTheBackendArePrintedAsGeneralErrorsWithoutResult) {
  struct Row {
    const char* name;
    std::function<std::unique_ptr<QTcpServer>()> arrange;
    std::string reason;
  };
  const std::vector<Row> rows{
      {"redirect port taken",
       [] {
         // The server holds the redirect port for the whole row and frees it when `holder` is
         // destroyed at the end of the iteration.
         auto holder = std::make_unique<QTcpServer>();
         EXPECT_TRUE(holder->listen(QHostAddress::LocalHost, 8000));
         return holder;
       },
       "127.0.0.1:8000"},
      {"user declines at Google",
       [] {
         google->declineNextAuthorization();
         return std::unique_ptr<QTcpServer>();
       },
       "access_denied"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto holder = row.arrange();
    ::testing::internal::CaptureStdout();
    const auto result = blockingWait(repository->signInWithGoogle());
    const std::string console = ::testing::internal::GetCapturedStdout();

    EXPECT_EQ(result, std::nullopt);
    // rfind at position 0 checks that the console output begins with the prefix.
    EXPECT_EQ(console.rfind("General sign in error: ", 0), 0u) << console;
    EXPECT_NE(console.find(row.reason), std::string::npos) << console;
    // A failed exchange stores nothing.
    EXPECT_EQ(storedRecord(), std::nullopt);
  }
}

TEST_F(GoogleSignInTest, BrowserSignInNotFinishedWithinSixtySecondsEndsWithoutResult) {
  auto clock = std::make_shared<async::ManualScheduler>();
  // While `scoped` lives, timers run on the manual clock, so the sixty seconds are stepped through
  // rather than waited out.
  async::ScopedScheduler scoped(clock);
  // An empty handler lets the browser note the URL without loading it, so the authorization never
  // completes.
  browser->onOpen = {};
  BackgroundSignIn running([repository = repository] { return repository->signInWithGoogle(); });
  ASSERT_TRUE(QTest::qWaitFor([&] { return !browser->opened.empty(); }));

  // At 59 seconds, even after pending work has run, the sign-in is still waiting.
  clock->advance(59s);
  async::runPendingWork();
  EXPECT_FALSE(running.done());
  // The sixtieth second ends it with no result.
  clock->advance(1s);
  ASSERT_TRUE(QTest::qWaitFor([&] { return running.done(); }));
  EXPECT_EQ(running.result(), std::nullopt);
  EXPECT_EQ(repository->currentUser(), std::nullopt);
  EXPECT_EQ(storedRecord(), std::nullopt);
  // The timeout also releases the redirect port.
  EXPECT_TRUE(portIsFree(8000));
}

}  // namespace
}  // namespace zovra::app
