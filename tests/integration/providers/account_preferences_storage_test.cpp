/*
 * Runs the application's preference providers against Firestore and Auth emulators that start once
 * per suite. Each test resets both emulators, starts a UI engine, signs in one user and stores
 * kBaseUser as that user's document under users/. startRun builds a fresh state container with the
 * engine, auth repository and generative AI client overridden, then waits until userInfoProvider
 * holds the record with the expected uid. Setters run through notifiers; the stored document is
 * then read back, and a second run confirms that the value survives. Other tests check the errors
 * setters throw with no signed-in user or an unparseable record, and that modelProvider follows
 * preference changes.
 */
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <QTest>
#include <gtest/gtest.h>

#include "app/providers/account_settings_providers.h"
#include "app/providers/note_preferences_providers.h"
#include "app/providers/user_info_provider.h"
#include "app/repositories/auth_repository_provider.h"
#include "app/scribe/model_provider.h"
#include "app/services/ui_engine_provider.h"
#include "async/blocking_wait.h"
#include "backend/plugins/backend_kit.h"
#include "engine/ui_engine.h"
#include "integration/repositories/emulator_session.h"
#include "state/container.h"
#include "support/account_preferences_loaded.h"
#include "support/peers/auth_emulator.h"
#include "support/peers/firestore_emulator.h"

// The preferences as the application keeps them: read from the user document of the signed-in
// user of the Auth emulator and merged back into it in the Firestore emulator.
namespace zovra::app {
namespace {

using async::blockingWait;
using backend::Timestamp;
using backend::ValueList;
using backend::ValueMap;
using Texts = std::vector<std::string>;
using Container = std::shared_ptr<state::Container>;

// The starting document. A setter's expected result is this document with only its written fields
// replaced, so any other change would show a whole-document overwrite instead of a merge.
const ValueMap kBaseUser{{"email", "ann@example.com"}, {"firstName", "Ann"},   {"lastName", "Doc"},
                         {"isDeveloper", false},        {"isApproved", true},   {"debugMode", false},
                         {"modelName", "gemini-custom"}, {"prelimPref", "old"}, {"exampleNotes", ValueList{"kept"}}};

ValueList valueList(const Texts& texts) { return ValueList(texts.begin(), texts.end()); }

// One setter: what it writes besides "updatedAt", and what the preferences show afterwards.
struct SetterCase {
  // Names the case in SCOPED_TRACE output.
  std::string name;
  std::function<QCoro::Task<void>(state::Container&)> set;
  // Fields other than updatedAt that the setter must write.
  ValueMap written;
  std::function<void(state::Container&)> shows;
};

template <typename P>
SetterCase textCase(const P& provider, const std::string& field) {
  const std::string text = "  " + field + " as typed \n";
  return {field, [&provider, text](state::Container& c) { return c.notifier(provider)->setString(text); },
          {{field, text}}, [&provider, text](state::Container& c) { EXPECT_EQ(c.read(provider), text); }};
}

class AccountPreferencesStorageTest : public ::testing::Test {
 protected:
  // Emulators and backend kit are shared by every test in the suite; each test resets their data
  // in SetUp instead of restarting them.
  static void SetUpTestSuite() {
    firestore = std::make_unique<testing::FirestoreEmulator>();
    firestore->start(QStringLiteral(ZOVRA_FIXTURES_DIR "/backend/repository.rules"));
    auth = std::make_unique<testing::AuthEmulator>();
    auth->start();
    kit = backend::BackendKit::shared();
    blockingWait(kit->initializeApp(emulatorBackendOptions(*firestore, *auth, "http://127.0.0.1:9")));
  }
  // Released in reverse order of creation, so the kit goes before the emulators it talks to.
  static void TearDownTestSuite() {
    kit.reset();
    auth.reset();
    firestore.reset();
  }

  // Any leftover session is signed out before the emulators are wiped. The uid comes from this
  // sign-in and names the user document.
  void SetUp() override {
    if (kit->auth()->currentUser()) blockingWait(kit->auth()->signOut());
    firestore->reset();
    auth->reset();
    engine = startEngineOn(FIXTURE_APP_MODULE, kit);
    ASSERT_TRUE(engine);
    uid = signInToEmulator(*kit->auth(), "ann-doc", "ann@example.com");
    storeUser(kBaseUser);
  }

  // A run of the application: its own state, the signed-in user's record read and kept (the
  // empty one, "null", while nobody is signed in or when the stored one cannot be read).
  Container startRun(std::optional<std::string> recordUid = std::nullopt) {
    auto container = state::Container::create({
        uiEngineProvider.overrideWithValue(engine.get()),
        authRepositoryProvider.overrideWithValue(std::make_shared<EmulatorAuthRepository>(kit->auth())),
        generativeAiProvider.overrideWithValue(genai::GenerativeAi::create(
            {"http://127.0.0.1:9", "demo-zovra", "key", "app"}, kit->auth()->idTokenProvider())),
    });
    // The subscription is kept in the fixture, so userInfoProvider stays listened to and its
    // record stays loaded for the rest of the test.
    subscriptions.push_back(container->listen(userInfoProvider, [](const auto&, const auto&) {}));
    // Waits for recordUid when one is given, otherwise for the signed-in uid, or "null" when
    // nobody is signed in.
    awaitRecordOf(*container, recordUid.value_or(kit->auth()->currentUser() ? uid : "null"));
    return container;
  }

  static void awaitRecordOf(state::Container& container, const std::string& expected) {
    ASSERT_TRUE(QTest::qWaitFor([&] {
      const auto record = container.read(userInfoProvider);
      // A loading or errored state does not count, only a loaded record with the expected uid.
      return !record.isLoading() && record.hasValue() && record.value()->uid() == expected;
    }));
  }

  // Waits for a re-read of the record and for the texts and lists to take it.
  static void settle(Container container) {
    // A re-read of the record must arrive first, and then the preference providers must take it.
    auto loads = [](Container c) -> QCoro::Task<void> {
      co_await c->future(userInfoProvider);
      co_await testing::accountPreferencesLoaded(c);
    };
    blockingWait(loads(std::move(container)));
  }

  // set replaces the whole document, so each case starts from exactly the data given.
  void storeUser(ValueMap data) const { blockingWait(kit->firestore().document("users/" + uid).set(std::move(data))); }

  std::optional<ValueMap> stored(const std::string& path) const {
    const auto snapshot = blockingWait(kit->firestore().document(path).get());
    // A missing document gives nullopt, which tells it apart from an empty one.
    return snapshot.exists() ? std::optional(snapshot.data()) : std::nullopt;
  }

  static inline std::unique_ptr<testing::FirestoreEmulator> firestore;
  static inline std::unique_ptr<testing::AuthEmulator> auth;
  static inline std::shared_ptr<backend::BackendKit> kit;
  std::shared_ptr<ui::UiEngine> engine;
  std::vector<async::Subscription> subscriptions;
  std::string uid;
};

TEST_F(AccountPreferencesStorageTest, EachSetterMergesItsFieldsAndTheValueSurvivesANewRun) {
  // The duplicated "tab" checks that the order is stored as given, duplicates included.
  const Texts order{"tab", "history", "tab"};
  // For the notes, index 2 on a one-entry list appends, and a whitespace-only note removes its
  // entry. An unchanged model name is still written. Each location writes its code and replaces
  // the model name.
  std::vector<SetterCase> cases{
      textCase(prelimPrefProvider, "prelimPref"),
      textCase(historyPrefProvider, "historyPref"),
      textCase(rosPrefProvider, "rosPref"),
      textCase(physicalExamPrefProvider, "physicalExamPref"),
      textCase(proceduresPrefProvider, "proceduresPref"),
      textCase(reassessmentsPrefProvider, "reassessmentsPref"),
      textCase(assessmentAndPlanPrefProvider, "assessmentAndPlanPref"),
      {"a note beyond the end lands after the last",
       [](state::Container& c) { return c.notifier(exampleNotesPrefProvider)->setNote(2, " second \n"); },
       {{"exampleNotes", ValueList{"kept", " second \n"}}},
       [](state::Container& c) { EXPECT_EQ(c.read(exampleNotesPrefProvider), (Texts{"kept", " second \n"})); }},
      {"a blank note removes its entry",
       [](state::Container& c) { return c.notifier(exampleNotesPrefProvider)->setNote(0, "   "); },
       {{"exampleNotes", ValueList{}}},
       [](state::Container& c) { EXPECT_EQ(c.read(exampleNotesPrefProvider), Texts{}); }},
      {"insertion order",
       [order](state::Container& c) { return c.notifier(noteInsertionOrderPrefProvider)->setOrder(order); },
       {{"noteInsertionOrder", valueList(order)}},
       [order](state::Container& c) { EXPECT_EQ(c.read(noteInsertionOrderPrefProvider), order); }},
      {"insertion order reset",
       [](state::Container& c) { return c.notifier(noteInsertionOrderPrefProvider)->resetToDefault(); },
       {{"noteInsertionOrder", valueList(NoteInsertionOrderPref::defaultOrder())}},
       [](state::Container& c) {
         EXPECT_EQ(c.read(noteInsertionOrderPrefProvider), NoteInsertionOrderPref::defaultOrder());
       }},
      {"model name, also when unchanged",
       [](state::Container& c) { return c.notifier(modelNameProvider)->setString("gemini-custom"); },
       {{"modelName", "gemini-custom"}},
       [](state::Container& c) { EXPECT_EQ(c.read(modelNameProvider), "gemini-custom"); }},
      {"canada replaces the chosen model",
       [](state::Container& c) { return c.notifier(locationProvider)->setLocation(Locations::canada); },
       {{"location", "northamerica-northeast1"}, {"modelName", "gemini-3.5-flash"}},
       [](state::Container& c) {
         EXPECT_EQ(c.read(locationProvider), Locations::canada);
         EXPECT_EQ(c.read(modelNameProvider), "gemini-3.5-flash");
       }},
      {"europe",
       [](state::Container& c) { return c.notifier(locationProvider)->setLocation(Locations::eu); },
       {{"location", "eu"}, {"modelName", "gemini-3.8-flash"}},
       [](state::Container& c) {
         EXPECT_EQ(c.read(locationProvider), Locations::eu);
         EXPECT_EQ(c.read(modelNameProvider), "gemini-3.8-flash");
       }},
      {"onboarding",
       [](state::Container& c) { return c.notifier(onBoardingCompletedProvider)->set(true); },
       {{"onBoardingCompleted", true}},
       [](state::Container& c) { EXPECT_TRUE(c.read(onBoardingCompletedProvider)); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts from kBaseUser and a new run, so the cases do not build on each other.
    storeUser(kBaseUser);
    Container run = startRun();
    // Keeps onBoardingCompletedProvider listened to while the setter runs and is checked.
    auto onboarding = run->listen(onBoardingCompletedProvider, [](bool, bool) {});
    // Settling before the setter makes it act on the loaded record, not on defaults.
    settle(run);
    blockingWait(c.set(*run));
    settle(run);
    c.shows(*run);

    ValueMap document = stored("users/" + uid).value_or(ValueMap{});
    // updatedAt must exist as a Timestamp; it is then dropped because its value differs on every
    // run.
    ASSERT_TRUE(document.contains("updatedAt") && document.at("updatedAt").is<Timestamp>());
    document.erase("updatedAt");
    ValueMap expected = kBaseUser;
    for (const auto& [field, value] : c.written) expected[field] = value;
    EXPECT_EQ(document, expected);

    // A separate container reads the document afresh, so passing here means the value was stored
    // and read back, not just kept in memory.
    Container next = startRun();
    auto nextOnboarding = next->listen(onBoardingCompletedProvider, [](bool, bool) {});
    settle(next);
    c.shows(*next);
  }
}

// When the chosen location equals the one read, the document stays unchanged, with no updatedAt
// added. No stored location reads as us.
TEST_F(AccountPreferencesStorageTest, ChoosingTheLocationAlreadyReadWritesNothing) {
  for (const auto& [storedLocation, chosen] :
       std::vector<std::pair<std::optional<std::string>, Locations>>{{std::nullopt, Locations::us},
                                                                   {"eu", Locations::eu}}) {
    ValueMap user = kBaseUser;
    if (storedLocation) user["location"] = *storedLocation;
    storeUser(user);
    Container run = startRun();
    blockingWait(run->notifier(locationProvider)->setLocation(chosen));
    EXPECT_EQ(stored("users/" + uid), user);
  }
}

// Every account setter fails with `reason` and leaves the values at their defaults.
void expectSettersRefused(const Container& run, const std::string& reason) {
  // Covers one setter of each kind; onboarding is left out because it still works without a
  // record, as the next test shows.
  const std::vector<std::pair<const char*, std::function<QCoro::Task<void>()>>> setters{
      {"text", [&] { return run->notifier(prelimPrefProvider)->setString("lost?"); }},
      {"example note", [&] { return run->notifier(exampleNotesPrefProvider)->setNote(0, "lost?"); }},
      {"insertion order", [&] { return run->notifier(noteInsertionOrderPrefProvider)->resetToDefault(); }},
      {"model name", [&] { return run->notifier(modelNameProvider)->setString("gemini-x"); }},
      {"location", [&] { return run->notifier(locationProvider)->setLocation(Locations::canada); }},
  };
  for (const auto& [name, set] : setters) {
    SCOPED_TRACE(name);
    try {
      // A setter that returns normally is a failure; one that throws must carry exactly reason.
      blockingWait(set());
      ADD_FAILURE() << "the setter succeeded";
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(std::string(error.what()), reason);
    }
  }
  // These are the values read with no usable record; the refused setters must not have changed
  // them in memory.
  EXPECT_EQ(run->read(prelimPrefProvider), "..prelim");
  EXPECT_EQ(run->read(exampleNotesPrefProvider), Texts{});
  EXPECT_EQ(run->read(modelNameProvider), "gemini-3.8-flash");
  EXPECT_EQ(run->read(locationProvider), Locations::us);
}

TEST_F(AccountPreferencesStorageTest, SignedOutSettersFailWithoutWritingAnyUserDocument) {
  // Signing out before the run makes startRun wait for the "null" record.
  blockingWait(kit->auth()->signOut());
  Container run = startRun();
  settle(run);
  expectSettersRefused(run, "The preference was not saved: nobody is signed in. Sign in and try again.");

  auto onboarding = run->listen(onBoardingCompletedProvider, [](bool, bool) {});
  // Onboarding is set in memory only; no document may appear under users/null.
  blockingWait(run->notifier(onBoardingCompletedProvider)->set(true));
  EXPECT_TRUE(run->read(onBoardingCompletedProvider));
  EXPECT_FALSE(stored("users/null").has_value());
}

TEST_F(AccountPreferencesStorageTest, SettersOfASignedInUserWhoseRecordCannotBeReadSaySoAndWriteNothing) {
  ValueMap unreadable = kBaseUser;
  // A text in patientsSeen makes the record unreadable, so the run is expected to settle on the
  // "null" record.
  unreadable["patientsSeen"] = "many";
  storeUser(unreadable);
  Container run = startRun("null");
  settle(run);
  expectSettersRefused(run, "The preference was not saved: your account record could not be read. Try again.");
  // The unreadable document must be left exactly as stored.
  EXPECT_EQ(stored("users/" + uid), unreadable);
  EXPECT_FALSE(stored("users/null").has_value());
}

TEST_F(AccountPreferencesStorageTest, TheModelIsBuiltFromTheStoredPreferencesAndFollowsTheirChanges) {
  ValueMap user = kBaseUser;
  user["historyPref"] = "stored history";
  user["exampleNotes"] = ValueList{"my own note"};
  user["location"] = "eu";
  storeUser(user);
  Container run = startRun();
  auto model = [&run] { return blockingWait(run->future(modelProvider)); };

  // The instruction is built from the stored history and notes, while the model name and location
  // come straight from the stored fields, "gemini-custom" and "eu".
  const genai::GenerativeModel first = model();
  const std::string instruction = first.systemInstruction().value_or("");
  EXPECT_NE(instruction.find("History: stored history, ROS: ,"), std::string::npos);
  EXPECT_NE(instruction.find("\n      my own note\n      Any provider"), std::string::npos);
  EXPECT_EQ(first.modelName(), "gemini-custom");
  EXPECT_EQ(first.location(), "eu");

  // Keeping modelProvider listened to makes it rebuild as the preferences change.
  auto kept = run->listen(modelProvider, [](const auto&, const auto&) {});
  blockingWait(run->notifier(historyPrefProvider)->setString("new history"));
  EXPECT_NE(model().systemInstruction().value_or("").find("History: new history, ROS: ,"), std::string::npos);

  // Moving to canada replaces the model name and location but keeps the history text in the
  // instruction.
  blockingWait(run->notifier(locationProvider)->setLocation(Locations::canada));
  const genai::GenerativeModel moved = model();
  EXPECT_EQ(moved.location(), "northamerica-northeast1");
  EXPECT_EQ(moved.modelName(), "gemini-3.5-flash");
  EXPECT_NE(moved.systemInstruction().value_or("").find("History: new history, ROS: ,"), std::string::npos);
}

}  // namespace
}  // namespace zovra::app
