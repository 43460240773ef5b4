/*
 * Drives AuthController's sign-in and sign-out against the emulators, with FirebaseAuthRepository
 * reaching the web portal through a test-controlled BrowserLinkOpener. SetUp records the
 * provider's starting phase, then appends the phase of every later state, so each test can compare
 * the exact sequence an action produced. For Apple sign-in, appleAccount first learns the uid the
 * emulator assigns to the claims. The browser then answers the portal with a callback token for
 * the same claims. `printed` captures the console while the action runs, and the test checks the
 * stored users document, the session and what the console must not contain.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/providers/auth_controller.h"
#include "app/repositories/firebase_auth_repository.h"
#include "integration/repositories/emulated_backend_test.h"
#include "support/sign_in_test_support.h"

// The sign-in screen's actions against the Auth and Firestore emulators, the Apple sign-in
// running through the real web-portal path with the test as the browser.
namespace zovra::app {
namespace {

using async::blockingWait;
using backend::Timestamp;
using backend::Value;
using backend::ValueList;
using backend::ValueMap;
using State = AuthController::State;

// Kept at namespace scope so the UnreachableCredentialStore environment is registered during
// static initialisation, before gtest runs any test of the binary.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new UnreachableCredentialStore);

const std::string kPortal = "https://portal.example.com";

// The same claims yield the same token both for the direct emulator credential and for the portal
// callback, so both reach the same emulator account.
std::string appleToken(const std::string& claims) { return testing::unsignedIdToken(QByteArray::fromStdString(claims)); }

enum class Phase { idle, loading, data, error };

// The order of the checks decides mixed states: a state that is loading counts as loading even if
// it also holds a value or an error, and an error counts as error even alongside an earlier value.
Phase phaseOf(const State& state) {
  if (state.isLoading()) return Phase::loading;
  if (state.hasError()) return Phase::error;
  return state.hasValue() ? Phase::data : Phase::idle;
}

class AuthControllerTest : public EmulatedBackendTest {
 protected:
  // Replaces the base EmulatorAuthRepository, whose Apple and Google sign-ins return nothing at
  // once, so these tests run the real portal flow through `browser`.
  std::shared_ptr<AuthRepository> makeAuthRepository() override {
    return std::make_shared<FirebaseAuthRepository>(kit->auth(), browser, portalSettings(kPortal));
  }

  void SetUp() override {
    EmulatedBackendTest::SetUp();
    // The first entry is the state before any action; the listener below appends each change after
    // it.
    phases.push_back(phaseOf(root->read(authControllerProvider)));
    watching = root->listen(authControllerProvider,
                            [this](const auto&, const State& next) { phases.push_back(phaseOf(next)); });
    controller = root->notifier(authControllerProvider);
  }

  // The account the emulator keeps for these Apple claims; signed out again.
  std::string appleAccount(const std::string& claims) {
    const auto credential = backend::AuthCredential::oauth("apple.com", appleToken(claims));
    // Signing in with the credential directly gives the uid, and the sign-out that follows leaves
    // the controller to perform the real sign-in itself.
    const std::string id = blockingWait(kit->auth()->signInWithCredential(credential)).user.uid;
    blockingWait(kit->auth()->signOut());
    return id;
  }

  // The stored document without its server time, which must be a fresh one.
  ValueMap storedUser(const std::string& id) {
    ValueMap stored = read("users/" + id);
    EXPECT_TRUE(stored["updatedAt"].is<Timestamp>()) << "written with the database's time";
    // The server time differs on every run, so it is checked for type and then removed to let the
    // rest compare equal to a fixed map.
    stored.erase("updatedAt");
    return stored;
  }

  std::shared_ptr<BrowserLinkOpener> browser = std::make_shared<BrowserLinkOpener>();
  std::shared_ptr<AuthController> controller;
  std::vector<Phase> phases;
  async::Subscription watching;
};

// Fields a returning user's document holds besides identity; a sign-in must leave every one of
// them as it was.
const ValueMap kStoredFlags{{"isApproved", true},        {"isDeveloper", false},
                            {"debugMode", true},         {"onBoardingCompleted", true},
                            {"historyPref", "short"},    {"noteInsertionOrder", ValueList{"hpi", "ros"}}};

// Keys in `changes` overwrite those in `base`. For example, merged(kStoredFlags, oldIdentity)
// gives nine keys: the six flags plus email, firstName and lastName.
ValueMap merged(ValueMap base, const ValueMap& changes) {
  for (const auto& [key, value] : changes) base[key] = value;
  return base;
}

TEST_F(AuthControllerTest, AppleSignInMergesOnlyTheIdentityIntoTheUsersDocument) {
  struct Row {
    const char* what;
    std::string claims;
    std::optional<ValueMap> stored;
    ValueMap expected;
    std::vector<std::string> lines;
  };
  const std::string named =
      R"({"sub":"apple-ann","email":"ann@example.com","email_verified":true,"name":"Ann Marie Doc",)"
      R"("picture":"https://photos.example.com/ann.png"})";
  const ValueMap identity{{"email", "ann@example.com"},
                          {"firstName", "Ann"},
                          {"lastName", "Marie Doc"},
                          {"photoURL", "https://photos.example.com/ann.png"}};
  const ValueMap oldIdentity{{"email", "old@example.com"}, {"firstName", "A"}, {"lastName", "B"}};
  // Three rows. A returning user has the old identity replaced and the flags kept. A new user
  // without a name gets empty names, a null photoURL and false flags. A stored document lacking
  // fields is treated as unreadable: only the identity is merged over it, and its other fields
  // survive.
  const std::vector<Row> rows{
      {"returning user", named, merged(kStoredFlags, oldIdentity), merged(kStoredFlags, identity),
       {"signing in with apple\n", "firstName: (given)\n", "lastName: (given)\n",
        "userModel: UserModel(uid: ",
        ", {debugMode, email, firstName, isApproved, isDeveloper, lastName, location, noteInsertionOrder, "
        "onBoardingCompleted, photoURL})\n"}},
      {"new user without a name", R"({"sub":"apple-new","email":"new@example.com","email_verified":true})",
       std::nullopt,
       ValueMap{{"email", "new@example.com"},
                {"firstName", ""},
                {"lastName", ""},
                {"photoURL", nullptr},
                {"debugMode", false},
                {"onBoardingCompleted", false}},
       {"firstName: (empty)\n", "lastName: (empty)\n"}},
      {"stored record that does not decode keeps its flags", named,
       merged(oldIdentity, {{"debugMode", true}, {"onBoardingCompleted", true}, {"historyPref", "short"}}),
       merged(identity, {{"debugMode", true}, {"onBoardingCompleted", true}, {"historyPref", "short"}}),
       {"getUser error: ", "stored user unreadable, merging only the provider's identity for uid: "}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The account is created first because the stored document's path needs the uid.
    const std::string id = appleAccount(row.claims);
    if (row.stored) write("users/" + id, *row.stored);
    // Each row starts from the data state the previous row ended in, and expects exactly one
    // loading state followed by data.
    phases = {Phase::data};
    browser->onOpen = returnTo("/callback?id_token=" + appleToken(row.claims));

    // Blocks until signInWithApple finishes; its task has no result, so `printed` returns just the
    // captured lines.
    const std::string console = printed([&] { return controller->signInWithApple(); });

    EXPECT_EQ(phases, (std::vector<Phase>{Phase::data, Phase::loading, Phase::data}));
    // value_or gives an empty uid when no one is signed in, so the mismatch is reported together
    // with the console output.
    ASSERT_EQ(kit->auth()->currentUser().value_or(backend::User{}).uid, id) << console;
    EXPECT_EQ(storedUser(id), row.expected);
    EXPECT_NE(console.find("credential: " + id + "\n"), std::string::npos) << console;
    for (const std::string& line : row.lines) EXPECT_NE(console.find(line), std::string::npos) << line << console;
    // The token and every identity value must stay out of the console; only the uid and key names
    // may appear.
    EXPECT_EQ(leakedSecret(console, {appleToken(row.claims)}), std::nullopt) << console;
    EXPECT_EQ(leakedSecret(console, {"Marie Doc", "old@example.com", "ann@example.com", "new@example.com",
                                     "photos.example.com"}),
              std::nullopt)
        << "the console carries ids and key names only: " << console;
  }
}

TEST_F(AuthControllerTest, UnfinishedSignInsEndAsDataAndARefusedSaveAsError) {
  struct Row {
    const char* what;
    bool apple;
    bool launchable;
    std::string claims;
    Phase outcome;
    bool signedIn;
  };
  const std::vector<Row> rows{
      {"portal cannot be launched", true, false, "", Phase::data, false},
      {"Google without an OAuth client", false, true, "", Phase::data, false},
      {"database refuses the record", true, true, R"({"sub":"apple-refused","email":"refused@example.com"})",
       Phase::error, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    firestore->reset();
    browser->launchable = row.launchable;
    browser->onOpen = returnTo("/callback?id_token=" + appleToken(row.claims));
    // Cleared so only this row's action is counted; exactly one loading state and one outcome are
    // expected.
    phases.clear();

    const std::string console =
        printed([&] { return row.apple ? controller->signInWithApple() : controller->signInWithGoogle(); });

    ASSERT_EQ(phases.size(), 2u) << console;
    EXPECT_EQ(phases[0], Phase::loading);
    EXPECT_EQ(phases[1], row.outcome) << console;
    EXPECT_EQ(kit->auth()->currentUser().has_value(), row.signedIn) << "a refused save leaves the user signed in";
    // When no sign-in completed, the credential is printed as null and no save is attempted.
    if (!row.signedIn) {
      EXPECT_NE(console.find("credential: null\n"), std::string::npos) << console;
      EXPECT_EQ(console.find("saving user"), std::string::npos) << "nothing is written: " << console;
    }
  }
}

TEST_F(AuthControllerTest, SignOutEndsTheSessionAndTheValueIsDataAgain) {
  // The base SetUp signed a user in through the kit, and the controller's signOut ends that same
  // session.
  ASSERT_TRUE(kit->auth()->currentUser().has_value());
  phases.clear();
  printed([&] { return controller->signOut(); });
  EXPECT_EQ(phases, (std::vector<Phase>{Phase::loading, Phase::data}));
  EXPECT_EQ(kit->auth()->currentUser(), std::nullopt);
  EXPECT_TRUE(root->exists(authControllerProvider)) << "kept for the life of the application";
}

}  // namespace
}  // namespace zovra::app
