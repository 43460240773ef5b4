/*
 * Signs in through the Auth client against the Auth emulator that PeerSuite runs, handing it
 * unsigned ID tokens built from fixed JSON claim sets as provider credentials. Each test makes a
 * fresh Auth with makeAuth and waits on its coroutines with blockingWait. The shared emulator,
 * reached as peer, is reset wherever a test needs an empty account store or a refresh token the
 * service no longer knows. The tests cover the returned user and provider profile, the auth state
 * stream, timed token refresh driven by a ManualScheduler, and how refusals and unreachable
 * endpoints surface as AuthError.
 */
#include <chrono>
#include <memory>

#include <QThread>
#include <gtest/gtest.h>

#include "async/blocking_wait.h"
#include "async/loop.h"
#include "async/manual_scheduler.h"
#include "backend/auth/auth.h"
#include "backend/core/backend_error.h"
#include "support/peers/auth_emulator.h"
#include "support/peers/peer_suite.h"
#include "support/stream_recorder.h"

// Authentication against the Auth emulator of firebase-tools.
namespace zovra::backend {
namespace {

using async::blockingWait;
using testing::AuthEmulator;
using testing::StreamRecorder;
using testing::unsignedIdToken;

// Claims of the Google ID token: the name and picture are expected on the user, and the given and
// family names in the provider profile.
const QByteArray kGoogleClaims =
    R"({"sub":"g-123","email":"ann@example.com","email_verified":true,"name":"Ann Marie Lee",)"
    R"("picture":"https://example.com/ann.png","given_name":"Ann","family_name":"Lee"})";
// These claims carry no name, so the Apple test expects the display name to stay empty.
const QByteArray kAppleClaims = R"({"sub":"apple-77","email":"bo@privaterelay.appleid.com","email_verified":true})";

class AuthEmulatorTest : public testing::PeerSuite<AuthEmulator> {
 protected:
  // Each call builds a separate Auth, so a second one starts with no session of its own; both
  // service URLs point at the emulator, with its fixed API key.
  static std::shared_ptr<Auth> makeAuth() {
    return Auth::create({AuthEmulator::kApiKey, peer->identityToolkitUrl(), peer->secureTokenUrl()});
  }
};

TEST_F(AuthEmulatorTest, GoogleCredentialSignsInWithTheUserAndTheProviderProfile) {
  auto auth = makeAuth();
  const SignInResult result =
      blockingWait(auth->signInWithCredential(AuthCredential::google("access-1", unsignedIdToken(kGoogleClaims))));

  EXPECT_FALSE(result.user.uid.empty());
  EXPECT_EQ(result.user.email, "ann@example.com");
  EXPECT_EQ(result.user.displayName, "Ann Marie Lee");
  EXPECT_EQ(result.user.photoUrl, "https://example.com/ann.png");
  ASSERT_TRUE(result.additionalUserInfo);
  EXPECT_EQ(result.additionalUserInfo->providerId, "google.com");
  // True here and false for the second sign-in below: that shows the emulator kept the account
  // across two unrelated Auth objects.
  EXPECT_TRUE(result.additionalUserInfo->isNewUser);
  EXPECT_EQ(result.additionalUserInfo->profile.at("given_name"), Value("Ann"));
  EXPECT_EQ(result.additionalUserInfo->profile.at("family_name"), Value("Lee"));
  // The profile calls the flag verified_email, although the token's claim is email_verified; the
  // test expects that renaming.
  EXPECT_EQ(result.additionalUserInfo->profile.at("verified_email"), Value(true));
  EXPECT_EQ(auth->currentUser(), result.user);
  EXPECT_TRUE(blockingWait(auth->idToken()).has_value());

  // The same account again: the same user, no longer new.
  auth = makeAuth();
  const SignInResult again =
      blockingWait(auth->signInWithCredential(AuthCredential::google("access-2", unsignedIdToken(kGoogleClaims))));
  EXPECT_EQ(again.user.uid, result.user.uid);
  EXPECT_FALSE(again.additionalUserInfo->isNewUser);
}

TEST_F(AuthEmulatorTest, AppleCredentialSignsInWithOrWithoutAnAccessToken) {
  // Two passes, first without and then with an access token. The reset at the start of each pass
  // empties the emulator, so the second pass also signs in a new account.
  for (const auto& accessToken : {std::optional<std::string>(), std::optional<std::string>("apple-access")}) {
    peer->reset();
    auto auth = makeAuth();
    const SignInResult result = blockingWait(
        auth->signInWithCredential(AuthCredential::oauth("apple.com", unsignedIdToken(kAppleClaims), accessToken)));
    EXPECT_FALSE(result.user.uid.empty());
    EXPECT_EQ(result.user.email, "bo@privaterelay.appleid.com");
    EXPECT_EQ(result.user.displayName, std::nullopt);
    ASSERT_TRUE(result.additionalUserInfo);
    EXPECT_EQ(result.additionalUserInfo->providerId, "apple.com");
    EXPECT_EQ(result.additionalUserInfo->profile.at("sub"), Value("apple-77"));
  }
}

TEST_F(AuthEmulatorTest, StateStreamGivesTheCurrentStateThenEverySignInAndSignOut) {
  auto auth = makeAuth();
  // The recorder subscribes at once, and the stream's first event is the current state: no user,
  // since nobody has signed in yet.
  StreamRecorder<std::optional<User>> states(auth->authStateChanges());
  ASSERT_TRUE(states.waitForEvents(1));
  EXPECT_EQ(states.events[0], std::nullopt);

  // An empty access token is enough here, because the ID token alone carries the claims.
  const SignInResult result =
      blockingWait(auth->signInWithCredential(AuthCredential::google("", unsignedIdToken(kGoogleClaims))));
  ASSERT_TRUE(states.waitForEvents(2));
  EXPECT_EQ(states.events[1], result.user);

  // A late subscriber gets the signed-in user at once.
  StreamRecorder<std::optional<User>> late(auth->authStateChanges());
  ASSERT_TRUE(late.waitForEvents(1));
  EXPECT_EQ(late.events[0], result.user);

  blockingWait(auth->signOut());
  ASSERT_TRUE(states.waitForEvents(3));
  EXPECT_EQ(states.events[2], std::nullopt);
  EXPECT_EQ(auth->currentUser(), std::nullopt);
  EXPECT_EQ(blockingWait(auth->idToken()), std::nullopt);

  // Signing out again changes nothing, so nothing more is reported.
  blockingWait(auth->signOut());
  // Runs any queued deliveries before counting, so a fourth event caused by the redundant sign-out
  // would show up.
  async::runPendingWork();
  EXPECT_EQ(states.events.size(), 3u);
}

TEST_F(AuthEmulatorTest, TokenIsRefreshedBeforeItExpires) {
  // With this scheduler in place for the test's scope, the refresh timer fires only when the test
  // advances the clock.
  auto clock = std::make_shared<async::ManualScheduler>();
  async::ScopedScheduler scoped(clock);
  auto auth = makeAuth();
  blockingWait(auth->signInWithCredential(AuthCredential::google("", unsignedIdToken(kGoogleClaims))));
  const auto first = blockingWait(auth->idToken());
  ASSERT_TRUE(first);
  EXPECT_EQ(blockingWait(auth->idToken()), first);

  // The emulator's tokens carry their issue time in seconds: let one pass, so that a new token differs.
  QThread::msleep(1100);
  // The emulator's tokens live an hour: five minutes before their end the refresh starts on its own.
  clock->advance(std::chrono::minutes(54));
  // At 54 minutes the refresh point has not been reached, so the cached token is still returned.
  EXPECT_EQ(blockingWait(auth->idToken()), first);
  // The 55th minute reaches the refresh point and fires the timer. No timer is pending right
  // after, because the refreshed session has not yet set its own.
  clock->advance(std::chrono::minutes(1));
  EXPECT_EQ(clock->pendingTimers(), 0u);
  // The refreshed session sets the timer for its own refresh.
  ASSERT_TRUE(QTest::qWaitFor([&] { return clock->pendingTimers() == 1; }, 10000));

  // Served from the refreshed session: the refresh token is no good any more, and not needed.
  peer->reset();
  const auto refreshed = blockingWait(auth->idToken());
  ASSERT_TRUE(refreshed);
  EXPECT_NE(refreshed, first);
  EXPECT_TRUE(auth->currentUser().has_value());
}

TEST_F(AuthEmulatorTest, RefusedRefreshEndsTheSession) {
  auto auth = makeAuth();
  StreamRecorder<std::optional<User>> states(auth->authStateChanges());
  blockingWait(auth->signInWithCredential(AuthCredential::google("", unsignedIdToken(kGoogleClaims))));
  ASSERT_TRUE(states.waitForEvents(2));

  peer->reset();  // the account and its refresh token are gone
  try {
    // Passing true makes the call go to the token service; the test expects the service to refuse
    // the refresh token it no longer knows.
    blockingWait(auth->idToken(true));
    ADD_FAILURE() << "the refresh succeeded";
  } catch (const AuthError& error) {
    // serviceCode is the raw code the service sent, and codeName is the client's lower-case,
    // dashed name for it.
    EXPECT_EQ(error.serviceCode(), "INVALID_REFRESH_TOKEN");
    EXPECT_EQ(error.codeName(), "invalid-refresh-token");
  }
  // The third state is empty: a refused refresh signs the user out, and subscribers are told.
  ASSERT_TRUE(states.waitForEvents(3));
  EXPECT_EQ(states.events[2], std::nullopt);
  EXPECT_EQ(auth->currentUser(), std::nullopt);
}

TEST_F(AuthEmulatorTest, RejectedCredentialFailsWithTheServiceCodeAndNoToken) {
  auto auth = makeAuth();
  const std::string garbage = "not-a-jwt-secret-4711";
  try {
    blockingWait(auth->signInWithCredential(AuthCredential::oauth("apple.com", garbage)));
    ADD_FAILURE() << "the sign-in succeeded";
  } catch (const AuthError& error) {
    EXPECT_EQ(error.serviceCode(), "INVALID_IDP_RESPONSE") << error.what();
    EXPECT_EQ(error.code(), ErrorCode::InvalidArgument);
    // The error text must not contain the credential string that was passed in.
    EXPECT_EQ(std::string(error.what()).find(garbage), std::string::npos) << error.what();
  }
  EXPECT_EQ(auth->currentUser(), std::nullopt);

  // Nothing is expected to listen on port 1 of the loopback address, so the request fails at the
  // network level and maps to Unavailable.
  auto unreachable = Auth::create({AuthEmulator::kApiKey, "http://127.0.0.1:1/v1", "http://127.0.0.1:1/v1"});
  try {
    blockingWait(unreachable->signInWithCredential(AuthCredential::google("a", "b")));
    ADD_FAILURE() << "the sign-in succeeded";
  } catch (const AuthError& error) {
    EXPECT_EQ(error.code(), ErrorCode::Unavailable);
    EXPECT_EQ(error.codeName(), "network-request-failed");
  }
}

}  // namespace
}  // namespace zovra::backend
