/*
 * Checks UserModel decoding and encoding. Six keys are required, and the others may be missing or
 * null, in which case they fall back to defaults. The tests also cover patientsSeen truncation,
 * how location strings map to Locations, the per-location metadata, the fixed empty record, and
 * copyWith with equality and hash. minimalDocument holds just the required keys; fullDocument adds
 * every optional one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "app/models/model_decode_error.h"
#include "model_test_support.h"

namespace zovra::app {
namespace {

using backend::Timestamp;
using backend::Value;
using backend::ValueList;
using backend::ValueMap;

// Each of these six keys is required: removing it, nulling it or giving it the wrong kind makes
// decoding fail.
ValueMap minimalDocument() {
  return {{"email", "ann@example.org"}, {"firstName", "Ann"}, {"lastName", "Lee"},
          {"isDeveloper", false},       {"isApproved", true}, {"debugMode", false}};
}

ValueMap fullDocument() {
  ValueMap data = minimalDocument();
  data.merge(ValueMap{{"onBoardingCompleted", true},
                      {"createdAt", Timestamp{1'741'064'767, 89'005'000}},
                      {"updatedAt", Timestamp{1'741'064'800, 0}},
                      {"patientsSeen", 12},
                      {"photoURL", "https://example.org/ann.png"},
                      {"prelimPref", "brief"},
                      {"historyPref", "h"},
                      {"rosPref", "r"},
                      {"physicalExamPref", "p"},
                      {"proceduresPref", "pr"},
                      {"reassessmentsPref", "re"},
                      {"assessmentAndPlanPref", "ap"},
                      {"exampleNotes", ValueList{"note one", "note two"}},
                      {"modelName", "model-x"},
                      {"location", "northamerica-northeast1"},
                      {"noteInsertionOrder", ValueList{"history", "ros"}}});
  return data;
}

// fromDocument fills uid from the document id. The time stamps are formatted through LocalDateTime
// rather than written as literals because their text depends on the local zone.
TEST(UserModel, DecodesEveryFieldAndPutsTheDocumentIdIn) {
  const UserModel user = UserModel::fromDocument("uid-1", fullDocument());
  EXPECT_EQ(user.toString(),
            "UserModel(uid: uid-1, email: ann@example.org, firstName: Ann, lastName: Lee, isDeveloper: false, "
            "isApproved: true, debugMode: false, onBoardingCompleted: true, createdAt: " +
                LocalDateTime::fromMicrosecondsSinceEpoch(1'741'064'767'089'005).toString() +
                ", updatedAt: " + LocalDateTime::fromMicrosecondsSinceEpoch(1'741'064'800'000'000).toString() +
                ", patientsSeen: 12, photoURL: https://example.org/ann.png, prelimPref: brief, historyPref: h, "
                "rosPref: r, physicalExamPref: p, proceduresPref: pr, reassessmentsPref: re, "
                "assessmentAndPlanPref: ap, exampleNotes: [note one, note two], modelName: model-x, "
                "location: Locations.canada, noteInsertionOrder: [history, ros])");
  // Unlike Patient, the user's name is "first last", separated by a space.
  EXPECT_EQ(user.name(), "Ann Lee");
  EXPECT_EQ(UserModel::fromJson(fullDocument()).uid(), "uninstantiatedId");
}

TEST(UserModel, DocumentRoundTrip) {
  const ValueMap data = fullDocument();
  EXPECT_EQ(UserModel::fromJson(data).toJson(), data);

  ValueMap sparse = minimalDocument();
  for (const char* key : {"createdAt", "updatedAt", "patientsSeen", "photoURL", "prelimPref", "historyPref", "rosPref",
                          "physicalExamPref", "proceduresPref", "reassessmentsPref", "assessmentAndPlanPref",
                          "exampleNotes", "modelName", "noteInsertionOrder"}) {
    sparse[key] = nullptr;
  }
  sparse["onBoardingCompleted"] = false;
  sparse["location"] = "us";
  // Absent optional keys are written back as null, except onBoardingCompleted, written as false,
  // and location, written as "us".
  EXPECT_EQ(UserModel::fromJson(minimalDocument()).toJson(), sparse);
}

TEST(UserModel, RequiredKeysMustBePresentAndOfTheirKind) {
  for (const auto& [key, stored] : minimalDocument()) {
    // The wrong kind is a boolean for string keys and the string "true" for boolean keys.
    const Value wrongKind = stored.is<std::string>() ? Value(true) : Value("true");
    for (const std::optional<Value>& replacement :
         {std::optional<Value>(), std::optional(Value()), std::optional(wrongKind)}) {
      ValueMap data = minimalDocument();
      if (replacement) {
        data[key] = *replacement;
      } else {
        data.erase(key);
      }
      try {
        UserModel::fromJson(data);
        ADD_FAILURE() << key << " was not required";
      } catch (const ModelDecodeError& error) {
        EXPECT_EQ(error.key(), key);
      }
    }
  }
}

TEST(UserModel, OptionalKeysOfTheWrongKindFail) {
  const std::pair<std::string, Value> cases[] = {
      {"onBoardingCompleted", "no"}, {"createdAt", 5},
      {"patientsSeen", "5"},         {"patientsSeen", NAN},
      {"patientsSeen", 1e300},       {"photoURL", false},
      {"exampleNotes", "one"},       {"noteInsertionOrder", ValueList{"ros", ValueMap{}}},
  };
  for (const auto& [key, value] : cases) {
    ValueMap data = minimalDocument();
    data[key] = value;
    EXPECT_THROW(UserModel::fromJson(data), ModelDecodeError) << key;
  }
}

TEST(UserModel, PatientsSeenTruncatesTowardZero) {
  // Fractions are cut toward zero, so -3.9 gives -3, not -4.
  const std::pair<Value, std::int64_t> cases[] = {{3.9, 3}, {-3.9, -3}, {7, 7}, {0.2, 0}};
  for (const auto& [stored, expected] : cases) {
    ValueMap data = minimalDocument();
    data["patientsSeen"] = stored;
    EXPECT_EQ(UserModel::fromJson(data).patientsSeen(), expected);
  }
}

TEST(UserModel, LocationReadsUsUnlessItNamesAnotherKnownLocation) {
  // Only exact known strings map to another location. Absent, null, wrong case, unknown names and
  // non-strings all read as us.
  const std::pair<std::optional<Value>, Locations> cases[] = {
      {std::nullopt, Locations::us},
      {Value(), Locations::us},
      {Value("northamerica-northeast1"), Locations::canada},
      {Value("global"), Locations::other},
      {Value("eu"), Locations::eu},
      {Value("us"), Locations::us},
      {Value("Canada"), Locations::us},
      {Value("asia-east1"), Locations::us},
      {Value(3), Locations::us},
  };
  for (const auto& [stored, expected] : cases) {
    ValueMap data = minimalDocument();
    if (stored) {
      data["location"] = *stored;
    }
    EXPECT_EQ(UserModel::fromJson(data).location(), expected) << (stored ? "stored" : "absent");
  }
}

TEST(Locations, CarryTheirServiceLocationLabelAndName) {
  struct Case {
    Locations value;
    std::string_view location, label, text;
  };
  const Case cases[] = {
      {Locations::other, "global", "Other", "Locations.other"},
      {Locations::canada, "northamerica-northeast1", "Canada", "Locations.canada"},
      {Locations::us, "us", "USA", "Locations.us"},
      {Locations::eu, "eu", "Europe", "Locations.eu"},
  };
  for (std::size_t index = 0; index < std::size(cases); ++index) {
    const Case& c = cases[index];
    // kAllLocations lists the values in the order other, canada, us, eu, matching the table's
    // order.
    EXPECT_EQ(kAllLocations.at(index), c.value);
    EXPECT_EQ(locationString(c.value), c.location);
    EXPECT_EQ(locationLabel(c.value), c.label);
    EXPECT_EQ(toString(c.value), c.text);
  }
}

TEST(UserModel, EmptyRecordIsFixed) {
  PinnedClock pinned;
  // A missing document gives the fixed empty record. Its times come from the pinned clock, so it
  // equals empty().
  const UserModel empty = UserModel::fromDocument("uid-1", std::nullopt);
  EXPECT_EQ(empty, UserModel::empty());
  EXPECT_EQ(empty.toString(),
            "UserModel(uid: null, email: null, firstName: null, lastName: null, isDeveloper: false, "
            "isApproved: false, debugMode: false, onBoardingCompleted: false, createdAt: 2025-03-04 05:06:07.089, "
            "updatedAt: 2025-03-04 05:06:07.089, patientsSeen: null, photoURL: null, prelimPref: null, "
            "historyPref: null, rosPref: null, physicalExamPref: null, proceduresPref: null, "
            "reassessmentsPref: null, assessmentAndPlanPref: null, exampleNotes: null, modelName: null, "
            "location: Locations.us, noteInsertionOrder: null)");
  EXPECT_EQ(empty.name(), "null null");
}

TEST(UserModel, CopyWithEqualityAndHash) {
  const UserModel user = UserModel::fromJson(fullDocument());
  const UserModel changed = user.copyWith([](UserModel::Fields& f) {
    f.modelName.reset();
    f.location = Locations::eu;
  });
  EXPECT_FALSE(changed.modelName());
  EXPECT_EQ(changed.location(), Locations::eu);
  // Fields left out of the edit carry over unchanged.
  EXPECT_EQ(changed.exampleNotes(), user.exampleNotes());
  EXPECT_NE(changed, user);

  const UserModel again = UserModel::fromJson(fullDocument());
  EXPECT_EQ(again, user);
  EXPECT_EQ(std::hash<UserModel>{}(again), std::hash<UserModel>{}(user));
  const UserModel notesReordered = user.copyWith([](UserModel::Fields& f) {
    // Reordering the notes must change both equality and hash, so list order counts.
    f.exampleNotes = std::vector<std::string>{"note two", "note one"};
  });
  EXPECT_NE(notesReordered, user);
  EXPECT_NE(std::hash<UserModel>{}(notesReordered), std::hash<UserModel>{}(user));
}

}  // namespace
}  // namespace zovra::app
