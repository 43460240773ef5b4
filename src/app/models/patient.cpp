/*
 * Builds Patient records from document data and writes them back. fromJson reads each key through
 * the json_fields helpers and leaves the id as kUninstantiatedId. fromDocument then stamps the
 * document id with copyWith, or returns the not-found placeholder when the document has no data.
 * toJson writes every field but the id. The explicit instantiation at the end compiles Record's
 * toString and hash for Patient once, matching the extern declaration in the header.
 */
#include "app/models/patient.h"

#include "app/models/json_fields.h"
#include "app/models/record_impl.h"

namespace zovra::app {
namespace {

// The same text goes into both id and mrn. lastName is an empty string rather than absent, and
// both timestamps share one reading of the clock.
Patient placeholder(const std::string& text, const std::string& firstName) {
  const LocalDateTime now = LocalDateTime::now();
  return Patient({.id = text, .mrn = text, .firstName = firstName, .lastName = "", .createdAt = now, .updatedAt = now});
}

}  // namespace

Patient Patient::empty() { return placeholder("empty", "Unknown"); }

Patient Patient::notFound() { return placeholder("not found", "Patient not found"); }

Patient Patient::fromJson(const backend::ValueMap& data) {
  using namespace json_fields;
  return Patient({
      .id = kUninstantiatedId,
      .mrn = optionalText(data, "mrn"),
      .firstName = optionalText(data, "firstName"),
      .lastName = optionalText(data, "lastName"),
      .history = optionalText(data, "history"),
      .ros = optionalTextList(data, "ros"),
      .physicalExam = optionalTextList(data, "physicalExam"),
      .procedures = optionalText(data, "procedures"),
      .reassessments = optionalText(data, "reassessments"),
      .assessmentAndPlan = optionalText(data, "assessmentAndPlan"),
      .completed = flagOrFalse(data, "completed"),
      .createdAt = optionalTimestamp(data, "createdAt"),
      .updatedAt = optionalTimestamp(data, "updatedAt"),
  });
}

Patient Patient::fromDocument(const std::string& documentId, const std::optional<backend::ValueMap>& data) {
  if (!data) {
    return notFound();
  }
  // The id is stamped after decoding because the data itself carries none.
  return fromJson(*data).copyWith([&](Fields& fields) { fields.id = documentId; });
}

backend::ValueMap Patient::toJson() const {
  using json_fields::toValue;
  return {
      {"mrn", toValue(mrn())},
      {"firstName", toValue(firstName())},
      {"lastName", toValue(lastName())},
      {"history", toValue(history())},
      {"ros", toValue(ros())},
      {"physicalExam", toValue(physicalExam())},
      {"procedures", toValue(procedures())},
      {"reassessments", toValue(reassessments())},
      {"assessmentAndPlan", toValue(assessmentAndPlan())},
      {"completed", completed()},
      {"createdAt", toValue(createdAt())},
      {"updatedAt", toValue(updatedAt())},
  };
}

// Absent parts read "null": no last name and first name "Ann" gives "null, Ann".
std::string Patient::name() const { return lastName().value_or("null") + ", " + firstName().value_or("null"); }

backend::ValueMap Patient::demographics() const { return {{"mrn", json_fields::toValue(mrn())}, {"name", name()}}; }

template class Record<Patient, PatientFields>;

}  // namespace zovra::app
