/*
 * Tests the providers that expose the signed-in user's stored preferences and the generative model
 * built from them. Each fixture makes a container whose user provider copies the shared record's
 * current value, yields one async turn, then returns that copy. A test therefore changes the
 * record, invalidates the user provider and waits for the load. The generative AI is overridden
 * with a local endpoint and a token source that returns nothing.
 */
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/providers/account_settings_providers.h"
#include "app/providers/note_preferences_providers.h"
#include "app/providers/user_info_provider.h"
#include "app/scribe/ai/generative_model_config.h"
#include "app/scribe/model_provider.h"
#include "async/blocking_wait.h"
#include "async/loop.h"
#include "state/container.h"
#include "support/account_preferences_loaded.h"

// The account-stored preferences and the model they shape, over a user record the test hands out.
namespace zovra::app {
namespace {

using async::blockingWait;
using Notes = std::vector<std::string>;

// Starts from the empty user with uid set to ann and then applies the caller's change, so every
// user built here counts as signed in.
UserModel storedUser(const std::function<void(UserFields&)>& change) {
  return UserModel::empty().copyWith([&](UserFields& fields) {
    fields.uid = "ann";
    change(fields);
  });
}

// Signed in, but every preference field stays as in the empty user.
const UserModel kBareUser = storedUser([](UserFields&) {});
const UserModel kFullUser = storedUser([](UserFields& f) {
  f.prelimPref = "Seen with Dr. B";
  f.historyPref = "brief";
  f.rosPref = "pertinent only";
  f.physicalExamPref = "full";
  f.proceduresPref = "consent noted";
  f.reassessmentsPref = "timed";
  f.assessmentAndPlanPref = "numbered";
  f.exampleNotes = Notes{"first note", "second note"};
  f.noteInsertionOrder = Notes{"history", "tab", "prelim"};
  f.modelName = "gemini-custom";
  f.location = Locations::canada;
  f.onBoardingCompleted = true;
});

// Every account preference as the providers show it.
struct Shown {
  std::vector<std::string> texts;  // prelim, then the six sections
  Notes exampleNotes;
  Notes insertionOrder;
  std::string modelName;
  Locations location;
  bool onBoardingCompleted;
};

// A container whose user record is whatever `record` holds when it is read.
class AccountPreferencesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Copies the shared pointer, not the record, so the provider reads whatever the test has
    // stored by the time it runs.
    auto held = record;
    container = state::Container::create({
        userInfoProvider.overrideWith([held](state::Ref) -> QCoro::Task<UserModel> {
          // The value is copied before the turn is yielded, so a change made during the wait does
          // not reach this read.
          UserModel current = *held;
          co_await async::nextTurn();
          co_return current;
        }),
        generativeAiProvider.overrideWithValue(genai::GenerativeAi::create(
            {"http://127.0.0.1:9", "demo-zovra", "key", "app"},
            []() -> QCoro::Task<std::optional<std::string>> { co_return std::nullopt; })),
    });
  }

  // Waits until the text and list preferences have taken the record's values.
  void awaitLoads() {
    blockingWait(testing::accountPreferencesLoaded(container));
  }

  // Reads each provider synchronously, so it returns whatever each one holds at that moment, which
  // is the defaults while the record is still loading.
  Shown shown() {
    return {{container->read(prelimPrefProvider), container->read(historyPrefProvider),
             container->read(rosPrefProvider), container->read(physicalExamPrefProvider),
             container->read(proceduresPrefProvider), container->read(reassessmentsPrefProvider),
             container->read(assessmentAndPlanPrefProvider)},
            container->read(exampleNotesPrefProvider),
            container->read(noteInsertionOrderPrefProvider),
            container->read(modelNameProvider),
            container->read(locationProvider),
            container->read(onBoardingCompletedProvider)};
  }

  // Blocks on the model provider's future, so the user record is loaded first if it has not been.
  genai::GenerativeModel model() { return blockingWait(container->future(modelProvider)); }

  // Starts as the bare user. Tests overwrite the pointee, and the override sees the new value on
  // its next run.
  std::shared_ptr<UserModel> record = std::make_shared<UserModel>(kBareUser);
  std::shared_ptr<state::Container> container;
};

// Compares field by field so that a failure names the field that differs.
void expectShown(const Shown& actual, const Shown& expected) {
  EXPECT_EQ(actual.texts, expected.texts);
  EXPECT_EQ(actual.exampleNotes, expected.exampleNotes);
  EXPECT_EQ(actual.insertionOrder, expected.insertionOrder);
  EXPECT_EQ(actual.modelName, expected.modelName);
  EXPECT_EQ(actual.location, expected.location);
  EXPECT_EQ(actual.onBoardingCompleted, expected.onBoardingCompleted);
}

// Only the prelim text has a default. The model name and location have fixed defaults, and the
// insertion order is the one pinned in the next test.
const Shown kDefaults{{"..prelim", "", "", "", "", "", ""},
                      {},
                      NoteInsertionOrderPref::defaultOrder(),
                      "gemini-3.8-flash",
                      Locations::us,
                      false};

TEST_F(AccountPreferencesTest, ShowTheRecordsValuesOrTheirDefaults) {
  struct Case {
    const char* name;
    UserModel user;
    Shown expected;
  };
  // Besides absent fields and a missing user, a stored but empty insertion order also falls back
  // to the default order.
  const std::vector<Case> cases{
      {"no preference fields", kBareUser, kDefaults},
      {"nobody signed in", UserModel::empty(), kDefaults},
      {"an empty insertion order", storedUser([](UserFields& f) { f.noteInsertionOrder = Notes{}; }), kDefaults},
      {"every field stored", kFullUser,
       {{"Seen with Dr. B", "brief", "pertinent only", "full", "consent noted", "timed", "numbered"},
        {"first note", "second note"},
        {"history", "tab", "prelim"},
        "gemini-custom",
        Locations::canada,
        true}},
  };
  // Pins the default order, including every tab entry and the doubled tab before reassessment.
  EXPECT_EQ(NoteInsertionOrderPref::defaultOrder(),
            (Notes{"prelim", "history", "tab", "ros", "tab", "physicalExam", "tab", "procedures", "tab", "tab",
                   "reassessment", "tab", "assessmentAndPlan"}));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    *record = c.user;
    // Forces the user provider to run again and read this case's record.
    container->invalidate(userInfoProvider);
    // The override yields a turn before returning, so reads right after the invalidation still see
    // the defaults.
    expectShown(shown(), kDefaults);  // before the record has arrived
    awaitLoads();
    expectShown(shown(), c.expected);
  }
}

TEST_F(AccountPreferencesTest, SettingsKeepThePreviousRecordWhileItIsReadAgain) {
  *record = kFullUser;
  awaitLoads();
  // Listening keeps the onboarding provider alive across the invalidation.
  auto watching = container->listen(onBoardingCompletedProvider, [](bool, bool) {});
  *record = kBareUser;
  container->invalidate(userInfoProvider);
  // While the user provider refreshes, the location, model name and onboarding flag keep the full
  // user's values.
  EXPECT_TRUE(container->read(userInfoProvider).isRefreshing());
  EXPECT_EQ(container->read(locationProvider), Locations::canada);
  EXPECT_EQ(container->read(modelNameProvider), "gemini-custom");
  EXPECT_TRUE(container->read(onBoardingCompletedProvider));
  EXPECT_EQ(container->read(historyPrefProvider), "") << "the texts start from their defaults again";
  awaitLoads();
  expectShown(shown(), kDefaults);
}

TEST(WithExampleNote, PlacesOrRemovesOneNoteAndNeverKeepsABlankOne) {
  struct Case {
    const char* name;
    Notes notes;
    int index;
    std::string text;
    Notes expected;
  };
  // From the cases: an index at or past the end appends the text. A blank text removes the note at
  // that index, or does nothing past the end. A note keeps its own surrounding blanks. Stored
  // blank notes are dropped. The result never holds more than three notes, so position 3 of three
  // adds nothing and a fourth stored note is cut.
  const std::vector<Case> cases{
      {"position 1 of none", {}, 1, "only", {"only"}},
      {"replace the second", {"a", "b"}, 1, "B", {"a", "B"}},
      {"clear the first of two", {"a", "b"}, 0, "  \n", {"b"}},
      {"clear beyond the end", {"a"}, 2, "", {"a"}},
      {"position 3 of three", {"a", "b", "c"}, 3, "d", {"a", "b", "c"}},
      {"far beyond the end", {"a"}, 1000000000, "z", {"a", "z"}},
      {"blanks around a note are kept", {}, 0, "  note \n", {"  note \n"}},
      {"stored blanks are dropped", {"", "a", " "}, 0, "x", {"x", "a"}},
      {"more than three stored", {"a", "b", "c", "d"}, 0, "x", {"x", "b", "c"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(withExampleNote(c.notes, c.index, c.text), c.expected);
  }
  // A negative index throws std::invalid_argument.
  EXPECT_THROW(withExampleNote({"a"}, -1, "x"), std::invalid_argument);
}

TEST_F(AccountPreferencesTest, TheFirstModelCarriesTheStoredPreferences) {
  *record = kFullUser;
  // Read without awaiting the preference loads, so the model is built straight from the record.
  const genai::GenerativeModel first = model();
  const ai::ModelPreferences stored{"brief", "pertinent only", "full", "consent noted", "timed", "numbered",
                                    {"first note", "second note"}};
  // The instruction must match one built from the stored texts and example notes, without the
  // prelim text and with the US location passed in.
  EXPECT_TRUE(first.systemInstruction() == ai::buildModelConfig(stored, "", Locations::us).systemInstruction)
      << "built from the defaults, not from the stored preferences";
  EXPECT_EQ(first.modelName(), "gemini-custom");
  // The stored canada location reaches the model as this region string.
  EXPECT_EQ(first.location(), "northamerica-northeast1");
  EXPECT_EQ(first.tools().size(), 1u);
}

TEST_F(AccountPreferencesTest, TheModelIsMadeAnewWhenAPreferenceChanges) {
  *record = kFullUser;
  // Listening keeps the model provider alive, so it is rebuilt when the user provider is
  // invalidated.
  auto watching = container->listen(modelProvider, [](const auto&, const auto&) {});
  EXPECT_EQ(model().modelName(), "gemini-custom");
  *record = storedUser([](UserFields& f) {
    f.historyPref = "longer";
    f.location = Locations::eu;
  });
  container->invalidate(userInfoProvider);
  // Lets the reload and the rebuild finish before the model is read.
  async::runPendingWork();
  const genai::GenerativeModel changed = model();
  // Only history is set, matching the new record in which every other text is unset.
  ai::ModelPreferences expected;
  expected.history = "longer";
  EXPECT_TRUE(changed.systemInstruction() == ai::buildModelConfig(expected, "", Locations::us).systemInstruction)
      << "the new history preference is missing";
  // The new record has no model name, so the default name returns, and location eu gives the
  // region eu.
  EXPECT_EQ(changed.modelName(), "gemini-3.8-flash");
  EXPECT_EQ(changed.location(), "eu");
}

}  // namespace
}  // namespace zovra::app
