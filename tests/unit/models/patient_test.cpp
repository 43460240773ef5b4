/*
 * Checks the Patient record. This covers the fixed empty and not-found placeholders, the text
 * form, name and demographics, and decoding from documents. Decoding skips foreign keys, treats
 * nulls as absent, and rejects wrong kinds with the key named. Further tests cover the JSON round
 * trip, deep equality and hash, and copyWith. fullPatient is the base record.
 */
#include <gtest/gtest.h>

#include <functional>

#include "app/models/model_decode_error.h"
#include "model_test_support.h"

namespace zovra::app {
namespace {

using backend::Timestamp;
using backend::Value;
using backend::ValueList;
using backend::ValueMap;

Patient fullPatient() {
  // This mixes present, empty and absent values, with an empty list, an empty string and a null.
  // It also adds 5 extra microseconds to createdAt, so text and round trip must keep these apart.
  return Patient({
      .id = "p-17",
      .mrn = "MRN 0042",
      .firstName = "John",
      .lastName = "Doe",
      .history = "Chest pain since noon.\nNo fever.",
      .ros = std::vector<std::string>{"Cardio: chest pain", "Resp: no cough"},
      .physicalExam = std::vector<std::string>{},
      .procedures = "",
      .reassessments = std::nullopt,
      .assessmentAndPlan = "ECG, troponin",
      .completed = true,
      .createdAt = localAt(QDate(2025, 3, 4), QTime(5, 6, 7, 89), 5),
      .updatedAt = std::nullopt,
  });
}

TEST(Patient, EmptyPatientTextFormIsFixed) {
  // empty() stamps both times from now(), so the clock is pinned to make the text fixed.
  PinnedClock pinned;
  EXPECT_EQ(Patient::empty().toString(),
            "Patient(id: empty, mrn: empty, firstName: Unknown, lastName: , history: null, ros: null, "
            "physicalExam: null, procedures: null, reassessments: null, assessmentAndPlan: null, completed: false, "
            "createdAt: 2025-03-04 05:06:07.089, updatedAt: 2025-03-04 05:06:07.089)");
  // lastName is an empty string, so the name starts with the comma.
  EXPECT_EQ(Patient::empty().name(), ", Unknown");
}

TEST(Patient, TextFormWritesListsLineBreaksAndAbsentValues) {
  EXPECT_EQ(fullPatient().toString(),
            "Patient(id: p-17, mrn: MRN 0042, firstName: John, lastName: Doe, history: Chest pain since noon.\n"
            "No fever., ros: [Cardio: chest pain, Resp: no cough], physicalExam: [], procedures: , "
            "reassessments: null, assessmentAndPlan: ECG, troponin, completed: true, "
            "createdAt: 2025-03-04 05:06:07.089005, updatedAt: null)");
}

TEST(Patient, NotFoundPatientStandsForAMissingDocument) {
  PinnedClock pinned;
  // A missing document gives the not-found placeholder whatever id is passed. Both times come from
  // the pinned clock, so it equals notFound().
  const Patient notFound = Patient::fromDocument("abc", std::nullopt);
  EXPECT_EQ(notFound, Patient::notFound());
  EXPECT_EQ(notFound.toString(),
            "Patient(id: not found, mrn: not found, firstName: Patient not found, lastName: , history: null, "
            "ros: null, physicalExam: null, procedures: null, reassessments: null, assessmentAndPlan: null, "
            "completed: false, createdAt: 2025-03-04 05:06:07.089, updatedAt: 2025-03-04 05:06:07.089)");
}

TEST(Patient, NameWritesAbsentPartsAsNull) {
  struct Case {
    std::optional<std::string> last, first;
    std::string name;
  };
  const Case cases[] = {
      {"Doe", "John", "Doe, John"},
      {std::nullopt, "John", "null, John"},
      {"Doe", std::nullopt, "Doe, null"},
      {std::nullopt, std::nullopt, "null, null"},
  };
  for (const auto& [last, first, name] : cases) {
    const Patient patient = fullPatient().copyWith([&](Patient::Fields& f) {
      f.lastName = last;
      f.firstName = first;
    });
    EXPECT_EQ(patient.name(), name);
    // demographics carries the MRN and the same name text, nulls included.
    EXPECT_EQ(patient.demographics(), (ValueMap{{"mrn", "MRN 0042"}, {"name", name}}));
  }
}

TEST(Patient, DecodesAnOnlyFirstNameDocumentAndIgnoresForeignKeys) {
  const Patient patient = Patient::fromJson({{"firstName", "Ann"},
                                             {"birthdate", "1970-01-01"},
                                             {"deleted", false},
                                             {"attachedProviders", ValueList{"u1"}},
                                             {"updated", Timestamp{5, 0}}});
  // With no document id, the id falls back to this fixed text. An absent completed value reads as
  // false.
  EXPECT_EQ(patient.id(), "uninstantiatedId");
  EXPECT_EQ(patient.name(), "null, Ann");
  EXPECT_FALSE(patient.completed());
  EXPECT_FALSE(patient.ros());
  EXPECT_FALSE(patient.physicalExam());
  EXPECT_FALSE(patient.createdAt());
  EXPECT_EQ(patient.demographics(), (ValueMap{{"mrn", nullptr}, {"name", "null, Ann"}}));
}

TEST(Patient, NullValuesDecodeAsAbsent) {
  ValueMap data;
  for (const char* key : {"mrn", "firstName", "lastName", "history", "ros", "physicalExam", "procedures",
                          "reassessments", "assessmentAndPlan", "completed", "createdAt", "updatedAt"}) {
    data[key] = nullptr;
  }
  // Every key set to null decodes the same as an empty document.
  EXPECT_EQ(Patient::fromJson(data), Patient::fromJson({}));
  data["completed"] = false;
  // toJson writes all twelve keys with null for absent values. The exception is completed, which
  // is written as false.
  EXPECT_EQ(Patient::fromJson({}).toJson(), data);
}

TEST(Patient, RejectsValuesOfTheWrongKindNamingTheKey) {
  // Lists must hold only strings, with no null elements. Time stamps must be Timestamps, not
  // strings or integers.
  const std::pair<std::string, Value> cases[] = {
      {"mrn", 42},
      {"history", ValueList{"a"}},
      {"ros", "one line"},
      {"ros", ValueList{"a", 3}},
      {"physicalExam", ValueList{nullptr}},
      {"completed", "yes"},
      {"createdAt", "2025-03-04T05:06:07"},
      {"updatedAt", 1741064767},
  };
  for (const auto& [key, value] : cases) {
    try {
      Patient::fromJson({{"firstName", "Ann"}, {key, value}});
      ADD_FAILURE() << key << " was accepted";
    } catch (const ModelDecodeError& error) {
      EXPECT_EQ(error.key(), key);
      // The message names the key in double quotes.
      EXPECT_NE(std::string(error.what()).find('"' + key + '"'), std::string::npos) << error.what();
    }
  }
}

TEST(Patient, DocumentRoundTripKeepsEveryFieldToTheMicrosecond) {
  const Patient original = fullPatient().copyWith(
      [](Patient::Fields& f) { f.updatedAt = LocalDateTime::fromMicrosecondsSinceEpoch(1'741'064'767'089'123); });
  const ValueMap json = original.toJson();
  // The id is not stored in the document; fromDocument supplies it.
  EXPECT_FALSE(json.contains("id"));
  EXPECT_EQ(json.at("ros"), (ValueList{"Cardio: chest pain", "Resp: no cough"}));
  EXPECT_EQ(json.at("reassessments"), Value());
  // 123 extra microseconds become 89,123,000 nanoseconds.
  EXPECT_EQ(json.at("updatedAt"), (Timestamp{1'741'064'767, 89'123'000}));
  EXPECT_EQ(json.size(), 12u);
  EXPECT_EQ(Patient::fromDocument("p-17", json), original);
}

TEST(Patient, EqualityAndHashAreDeep) {
  const Patient patient = fullPatient();
  // Built separately, so equality must compare contents, not shared storage.
  const Patient sameInOtherLists = fullPatient();
  const Patient linesSwapped = patient.copyWith([](Patient::Fields& f) {
    f.ros = std::vector<std::string>{"Resp: no cough", "Cardio: chest pain"};
  });
  // An empty list and an absent list must compare as different.
  const Patient emptyVersusAbsentList = patient.copyWith([](Patient::Fields& f) { f.physicalExam.reset(); });

  EXPECT_EQ(patient, sameInOtherLists);
  EXPECT_EQ(std::hash<Patient>{}(patient), std::hash<Patient>{}(sameInOtherLists));
  EXPECT_NE(patient, linesSwapped);
  EXPECT_NE(std::hash<Patient>{}(patient), std::hash<Patient>{}(linesSwapped));
  EXPECT_NE(patient, emptyVersusAbsentList);
  EXPECT_NE(std::hash<Patient>{}(patient), std::hash<Patient>{}(emptyVersusAbsentList));
}

TEST(Patient, EmptyPatientsMadeAMomentApartDiffer) {
  PinnedClock pinned;
  const Patient first = Patient::empty();
  EXPECT_EQ(first, Patient::empty());
  // Each empty() stamps the current time, so one made 1 ms later differs.
  pinned.clock->advance(std::chrono::milliseconds(1));
  EXPECT_NE(first, Patient::empty());
}

TEST(Patient, CopyWithReplacesOnlyTheChosenFields) {
  const Patient original = fullPatient();
  const Patient changed = original.copyWith([](Patient::Fields& f) {
    f.mrn.reset();
    f.completed = false;
  });
  EXPECT_FALSE(changed.mrn());
  EXPECT_FALSE(changed.completed());
  EXPECT_EQ(original.mrn(), "MRN 0042");
  // Putting back the two changed fields restores a record equal to the original.
  EXPECT_EQ(changed.copyWith([&](Patient::Fields& f) {
    f.mrn = original.mrn();
    f.completed = true;
  }),
            original);
}

}  // namespace
}  // namespace zovra::app
