/*
 * Starts one Firestore emulator, loaded with a rules fixture, and one Auth emulator for the whole
 * suite, plus a storage fake per test. BackendKit's shared default app is pointed at all three
 * through BackendOptions. After a Google sign-in, the single test checks that writes, reads and
 * listens on the user's own record succeed and that another user's record is refused. It then
 * checks that storage accepts the user's ID token once the fake requires it, and that after
 * sign-out both database and storage calls are refused.
 */
#include <memory>

#include <gtest/gtest.h>

#include "async/blocking_wait.h"
#include "backend/core/backend_error.h"
#include "backend/plugins/backend_kit.h"
#include "peers/storage_fake/storage_fake.h"
#include "support/peers/auth_emulator.h"
#include "support/peers/firestore_emulator.h"
#include "support/stream_recorder.h"

// The kit as the application gets it: one default app whose database and storage calls carry
// the signed-in user's ID token. The database enforces rules that admit only the user's own record.
namespace zovra::backend {
namespace {

using async::blockingWait;
using testing::StreamRecorder;

constexpr const char* kBucket = "demo-zovra.appspot.com";
const QByteArray kClaims = R"({"sub":"g-9","email":"cy@example.com","email_verified":true,"name":"Cy Ng"})";

class BackendKitTest : public ::testing::Test {
 protected:
  // The emulators live in static members, so they start once per suite instead of once per test;
  // teardown stops them in the reverse order.
  static void SetUpTestSuite() {
    firestore = std::make_unique<testing::FirestoreEmulator>();
    firestore->start(QStringLiteral(ZOVRA_FIXTURES_DIR "/backend/firestore.rules"));
    auth = std::make_unique<testing::AuthEmulator>();
    auth->start();
  }
  static void TearDownTestSuite() {
    auth.reset();
    firestore.reset();
  }

  BackendOptions options() const {
    BackendOptions options;
    options.apiKey = testing::AuthEmulator::kApiKey;
    options.appId = "1:1234:web:abcd";
    options.projectId = testing::FirestoreEmulator::kProjectId;
    options.storageBucket = kBucket;
    options.endpoints = {firestore->host(), false, auth->identityToolkitUrl(), auth->secureTokenUrl(), storage.baseUrl(), ""};
    return options;
  }

  static inline std::unique_ptr<testing::FirestoreEmulator> firestore;
  static inline std::unique_ptr<testing::AuthEmulator> auth;
  // Unlike the emulators, each test gets a new storage fake.
  testing::StorageFake storage{kBucket};
};

// Returns the code of the BackendError the task threw. If the task succeeds it returns Unknown,
// which fails any comparison expecting a specific code.
ErrorCode failureOf(QCoro::Task<void> task) {
  try {
    blockingWait(std::move(task));
  } catch (const BackendError& error) {
    return error.code();
  }
  return ErrorCode::Unknown;
}

TEST_F(BackendKitTest, EveryDatabaseAndStorageCallCarriesTheSignedInUsersToken) {
  const auto kit = BackendKit::shared();
  blockingWait(kit->initializeApp(options()));

  const SignInResult signIn = blockingWait(
      kit->auth()->signInWithCredential(AuthCredential::google("access", testing::unsignedIdToken(kClaims))));
  const DocumentReference own = kit->firestore().collection("users").document(signIn.user.uid);
  blockingWait(own.set({{"email", "cy@example.com"}, {"updatedAt", serverTimestamp()}}, SetOptions::merged()));
  EXPECT_TRUE(blockingWait(own.get()).exists());
  StreamRecorder<DocumentSnapshot> live(own.snapshots());
  ASSERT_TRUE(live.waitForEvents(1));
  EXPECT_EQ(live.events[0].data().at("email"), Value("cy@example.com"));
  // The rules admit only the signed-in user's own record, so writing another user's record is
  // refused.
  EXPECT_EQ(failureOf(kit->firestore().document("users/someone-else").set({{"x", 1}})), ErrorCode::PermissionDenied);

  const auto token = blockingWait(kit->auth()->idToken());
  ASSERT_TRUE(token);
  // From here on the fake accepts only this token, so the uploads below succeed only because the
  // kit sends it.
  storage.requireIdToken(QByteArray::fromStdString(*token));
  const StorageReference picture = kit->storage().ref("debug_logs/t1/0.jpg");
  blockingWait(picture.putData("jpeg", "image/jpeg"));
  EXPECT_FALSE(blockingWait(picture.downloadUrl()).empty());

  blockingWait(kit->auth()->signOut());
  EXPECT_EQ(failureOf(own.set({{"email", "x"}}, SetOptions::merged())), ErrorCode::PermissionDenied);
  // A coroutine lambda wraps the upload so that failureOf receives a Task<void>.
  EXPECT_EQ(failureOf([](StorageReference reference) -> QCoro::Task<void> {
              co_await reference.putData("jpeg", "image/jpeg");
            }(picture)),
            ErrorCode::PermissionDenied);
  // The live listener on the user's record reported no errors, even across the sign-out.
  EXPECT_TRUE(live.errors.empty());
}

}  // namespace
}  // namespace zovra::backend
