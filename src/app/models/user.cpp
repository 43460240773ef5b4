/*
 * Builds UserModel records from document data and writes them back. fromJson requires the email,
 * the names and three flags. It reads onBoardingCompleted as false when missing, defaults location
 * to us when its key is missing, and leaves uid as kUninstantiatedId. fromDocument stamps the
 * document id, or falls back to empty() when there is no data. The explicit instantiation at the
 * end compiles Record's toString and hash for UserModel, matching the header's extern template.
 */
#include "app/models/user.h"

#include "app/models/json_fields.h"
#include "app/models/record_impl.h"

namespace zovra::app {

// Fills the required texts with the word "null" rather than leaving them empty; uid "null" is what
// marks the record as no user. The flags keep their false defaults and every optional stays
// absent.
UserModel UserModel::empty() {
  const LocalDateTime now = LocalDateTime::now();
  return UserModel({
      .uid = "null",
      .email = "null",
      .firstName = "null",
      .lastName = "null",
      .createdAt = now,
      .updatedAt = now,
      .location = Locations::us,
  });
}

UserModel UserModel::fromJson(const backend::ValueMap& data) {
  using namespace json_fields;
  // Only a missing key falls back to us. A present key, whatever its value, goes to
  // locationsFromJson.
  const auto location = data.find("location");
  return UserModel({
      .uid = kUninstantiatedId,
      .email = requiredText(data, "email"),
      .firstName = requiredText(data, "firstName"),
      .lastName = requiredText(data, "lastName"),
      .isDeveloper = requiredFlag(data, "isDeveloper"),
      .isApproved = requiredFlag(data, "isApproved"),
      .debugMode = requiredFlag(data, "debugMode"),
      .onBoardingCompleted = flagOrFalse(data, "onBoardingCompleted"),
      .createdAt = optionalTimestamp(data, "createdAt"),
      .updatedAt = optionalTimestamp(data, "updatedAt"),
      .patientsSeen = optionalInteger(data, "patientsSeen"),
      .photoURL = optionalText(data, "photoURL"),
      .prelimPref = optionalText(data, "prelimPref"),
      .historyPref = optionalText(data, "historyPref"),
      .rosPref = optionalText(data, "rosPref"),
      .physicalExamPref = optionalText(data, "physicalExamPref"),
      .proceduresPref = optionalText(data, "proceduresPref"),
      .reassessmentsPref = optionalText(data, "reassessmentsPref"),
      .assessmentAndPlanPref = optionalText(data, "assessmentAndPlanPref"),
      .exampleNotes = optionalTextList(data, "exampleNotes"),
      .modelName = optionalText(data, "modelName"),
      .location = location == data.end() ? Locations::us : locationsFromJson(location->second),
      .noteInsertionOrder = optionalTextList(data, "noteInsertionOrder"),
  });
}

UserModel UserModel::fromDocument(const std::string& documentId, const std::optional<backend::ValueMap>& data) {
  if (!data) {
    return empty();
  }
  // The uid is stamped after decoding because the data carries none.
  return fromJson(*data).copyWith([&](Fields& fields) { fields.uid = documentId; });
}

// Uses the same keys fromJson reads and leaves out the uid, which is the document id that
// fromDocument restores. The required texts and flags are written directly, without toValue.
backend::ValueMap UserModel::toJson() const {
  using json_fields::toValue;
  return {
      {"email", email()},
      {"firstName", firstName()},
      {"lastName", lastName()},
      {"isDeveloper", isDeveloper()},
      {"isApproved", isApproved()},
      {"debugMode", debugMode()},
      {"onBoardingCompleted", onBoardingCompleted()},
      {"createdAt", toValue(createdAt())},
      {"updatedAt", toValue(updatedAt())},
      {"patientsSeen", toValue(patientsSeen())},
      {"photoURL", toValue(photoURL())},
      {"prelimPref", toValue(prelimPref())},
      {"historyPref", toValue(historyPref())},
      {"rosPref", toValue(rosPref())},
      {"physicalExamPref", toValue(physicalExamPref())},
      {"proceduresPref", toValue(proceduresPref())},
      {"reassessmentsPref", toValue(reassessmentsPref())},
      {"assessmentAndPlanPref", toValue(assessmentAndPlanPref())},
      {"exampleNotes", toValue(exampleNotes())},
      {"modelName", toValue(modelName())},
      {"location", std::string(locationString(location()))},
      {"noteInsertionOrder", toValue(noteInsertionOrder())},
  };
}

// Joined with one space, so the empty record reads "null null".
std::string UserModel::name() const { return firstName() + " " + lastName(); }

template class Record<UserModel, UserFields>;

}  // namespace zovra::app
