/*
 * Declares the user record. UserFields holds the account document's values and visits them in
 * declaration order for the text form and the hash. UserModel wraps these fields immutably and
 * adds accessors, decoding and encoding. The std::hash specialization lets UserModel key unordered
 * containers, consistent with Record's value equality.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/models/local_date_time.h"
#include "app/models/locations.h"
#include "app/models/record.h"
#include "backend/value.h"

namespace zovra::app {

// A plain aggregate that empty() and fromJson fill with designated initializers. Those
// initializers must follow this member order, and members they leave out keep the defaults written
// here.
struct UserFields {
  // Holds kUninstantiatedId until fromDocument sets the document id; toJson omits it.
  std::string uid{};
  // Required in stored data: fromJson reads it with requiredText, unlike the optional texts below.
  std::string email{};
  std::string firstName{};
  std::string lastName{};
  // This flag and the next two are required in stored data and read with requiredFlag.
  bool isDeveloper = false;
  bool isApproved = false;
  bool debugMode = false;
  // Optional in stored data; read as false when missing.
  bool onBoardingCompleted = false;
  // This timestamp and updatedAt are absent when not stored and written as null.
  std::optional<LocalDateTime> createdAt{};
  std::optional<LocalDateTime> updatedAt{};
  // Absent when the document holds no count.
  std::optional<std::int64_t> patientsSeen{};
  std::optional<std::string> photoURL{};
  // The section preferences, one per note section plus a preliminary one; each is absent rather
  // than empty when not stored.
  std::optional<std::string> prelimPref{};
  std::optional<std::string> historyPref{};
  std::optional<std::string> rosPref{};
  std::optional<std::string> physicalExamPref{};
  std::optional<std::string> proceduresPref{};
  std::optional<std::string> reassessmentsPref{};
  std::optional<std::string> assessmentAndPlanPref{};
  // A list of separate texts; absent when not stored.
  std::optional<std::vector<std::string>> exampleNotes{};
  std::optional<std::string> modelName{};
  // Defaults to us both here and when the stored key is missing, so it is never absent.
  Locations location = Locations::us;
  // A list of texts; absent when not stored.
  std::optional<std::vector<std::string>> noteInsertionOrder{};

  // Memberwise and including uid; Record's defaulted == relies on it.
  bool operator==(const UserFields&) const = default;

  // Each member must be visited here as well, or it will be missing from toString and hash. The
  // order and names determine the text form.
  template <typename Visitor>
  void forEachField(Visitor&& visit) const {
    visit("uid", uid);
    visit("email", email);
    visit("firstName", firstName);
    visit("lastName", lastName);
    visit("isDeveloper", isDeveloper);
    visit("isApproved", isApproved);
    visit("debugMode", debugMode);
    visit("onBoardingCompleted", onBoardingCompleted);
    visit("createdAt", createdAt);
    visit("updatedAt", updatedAt);
    visit("patientsSeen", patientsSeen);
    visit("photoURL", photoURL);
    visit("prelimPref", prelimPref);
    visit("historyPref", historyPref);
    visit("rosPref", rosPref);
    visit("physicalExamPref", physicalExamPref);
    visit("proceduresPref", proceduresPref);
    visit("reassessmentsPref", reassessmentsPref);
    visit("assessmentAndPlanPref", assessmentAndPlanPref);
    visit("exampleNotes", exampleNotes);
    visit("modelName", modelName);
    // Goes through the Locations overload of the text form and the enum template of the hash.
    visit("location", location);
    visit("noteInsertionOrder", noteInsertionOrder);
  }
};

// The signed-in physician's account record with the account-stored preferences.
class UserModel : public Record<UserModel, UserFields> {
 public:
  // Opens the text form and seeds the hash.
  static constexpr const char* kRecordName = "UserModel";

  // Explicit, so a UserFields never converts implicitly. Record's constructor is protected, so
  // this constructor is how a UserModel is built.
  explicit UserModel(Fields fields) : Record(std::move(fields)) {}

  // The record while nobody is signed in or the stored one cannot be read; its uid "null"
  // counts as no user.
  static UserModel empty();

  // The document's data; the uid is left as "uninstantiatedId". Throws ModelDecodeError, also
  // when a required key is missing or null.
  static UserModel fromJson(const backend::ValueMap& data);
  // A document without data gives the empty record. Throws ModelDecodeError.
  static UserModel fromDocument(const std::string& documentId, const std::optional<backend::ValueMap>& data);
  // Every field but the uid; absent values as null, date-times as timestamps, the location as
  // its location string.
  backend::ValueMap toJson() const;

  // The document id, kUninstantiatedId straight from fromJson, or "null" for the empty record.
  const std::string& uid() const { return _fields.uid; }
  const std::string& email() const { return _fields.email; }
  const std::string& firstName() const { return _fields.firstName; }
  const std::string& lastName() const { return _fields.lastName; }
  bool isDeveloper() const { return _fields.isDeveloper; }
  bool isApproved() const { return _fields.isApproved; }
  bool debugMode() const { return _fields.debugMode; }
  bool onBoardingCompleted() const { return _fields.onBoardingCompleted; }
  const std::optional<LocalDateTime>& createdAt() const { return _fields.createdAt; }
  const std::optional<LocalDateTime>& updatedAt() const { return _fields.updatedAt; }
  const std::optional<std::int64_t>& patientsSeen() const { return _fields.patientsSeen; }
  const std::optional<std::string>& photoURL() const { return _fields.photoURL; }
  const std::optional<std::string>& prelimPref() const { return _fields.prelimPref; }
  const std::optional<std::string>& historyPref() const { return _fields.historyPref; }
  const std::optional<std::string>& rosPref() const { return _fields.rosPref; }
  const std::optional<std::string>& physicalExamPref() const { return _fields.physicalExamPref; }
  const std::optional<std::string>& proceduresPref() const { return _fields.proceduresPref; }
  const std::optional<std::string>& reassessmentsPref() const { return _fields.reassessmentsPref; }
  const std::optional<std::string>& assessmentAndPlanPref() const { return _fields.assessmentAndPlanPref; }
  const std::optional<std::vector<std::string>>& exampleNotes() const { return _fields.exampleNotes; }
  const std::optional<std::string>& modelName() const { return _fields.modelName; }
  // Never absent; us when not stored.
  Locations location() const { return _fields.location; }
  const std::optional<std::vector<std::string>>& noteInsertionOrder() const { return _fields.noteInsertionOrder; }

  // "first last".
  std::string name() const;
};

// Suppresses implicit instantiation in including files; user.cpp instantiates Record's members
// once.
extern template class Record<UserModel, UserFields>;

}  // namespace zovra::app

template <>
struct std::hash<zovra::app::UserModel> {
  // Delegates to Record::hash, so records that compare equal land in the same bucket.
  std::size_t operator()(const zovra::app::UserModel& user) const { return user.hash(); }
};
