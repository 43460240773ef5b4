#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/models/local_date_time.h"
#include "app/models/record.h"
#include "backend/value.h"

namespace zovra::app {

struct PatientFields {
  std::string id{};
  std::optional<std::string> mrn{};
  std::optional<std::string> firstName{};
  std::optional<std::string> lastName{};
  std::optional<std::string> history{};
  // One line per element.
  std::optional<std::vector<std::string>> ros{};
  std::optional<std::vector<std::string>> physicalExam{};
  std::optional<std::string> procedures{};
  std::optional<std::string> reassessments{};
  std::optional<std::string> assessmentAndPlan{};
  bool completed = false;
  std::optional<LocalDateTime> createdAt{};
  std::optional<LocalDateTime> updatedAt{};

  bool operator==(const PatientFields&) const = default;

  template <typename Visitor>
  void forEachField(Visitor&& visit) const {
    visit("id", id);
    visit("mrn", mrn);
    visit("firstName", firstName);
    visit("lastName", lastName);
    visit("history", history);
    visit("ros", ros);
    visit("physicalExam", physicalExam);
    visit("procedures", procedures);
    visit("reassessments", reassessments);
    visit("assessmentAndPlan", assessmentAndPlan);
    visit("completed", completed);
    visit("createdAt", createdAt);
    visit("updatedAt", updatedAt);
  }
};

// One patient and the six sections of the note written for the visit. Its text form is part
// of what the generative model is told, so its layout is fixed.
class Patient : public Record<Patient, PatientFields> {
 public:
  static constexpr const char* kRecordName = "Patient";

  explicit Patient(Fields fields) : Record(std::move(fields)) {}

  // Stands for no selected patient and for a patient whose document is missing.
  static Patient empty();
  // What a missing document reads as.
  static Patient notFound();

  // The document's data; the id is left as "uninstantiatedId". Throws ModelDecodeError.
  static Patient fromJson(const backend::ValueMap& data);
  // A document without data is the not-found patient. Throws ModelDecodeError.
  static Patient fromDocument(const std::string& documentId, const std::optional<backend::ValueMap>& data);
  // Every field but the id; absent values as null, date-times as timestamps.
  backend::ValueMap toJson() const;

  const std::string& id() const { return _fields.id; }
  const std::optional<std::string>& mrn() const { return _fields.mrn; }
  const std::optional<std::string>& firstName() const { return _fields.firstName; }
  const std::optional<std::string>& lastName() const { return _fields.lastName; }
  const std::optional<std::string>& history() const { return _fields.history; }
  const std::optional<std::vector<std::string>>& ros() const { return _fields.ros; }
  const std::optional<std::vector<std::string>>& physicalExam() const { return _fields.physicalExam; }
  const std::optional<std::string>& procedures() const { return _fields.procedures; }
  const std::optional<std::string>& reassessments() const { return _fields.reassessments; }
  const std::optional<std::string>& assessmentAndPlan() const { return _fields.assessmentAndPlan; }
  bool completed() const { return _fields.completed; }
  const std::optional<LocalDateTime>& createdAt() const { return _fields.createdAt; }
  const std::optional<LocalDateTime>& updatedAt() const { return _fields.updatedAt; }

  // The display name: "last, first", an absent part written "null".
  std::string name() const;
  // "mrn" (null when absent) and "name".
  backend::ValueMap demographics() const;
};

extern template class Record<Patient, PatientFields>;

}  // namespace zovra::app

template <>
struct std::hash<zovra::app::Patient> {
  std::size_t operator()(const zovra::app::Patient& patient) const { return patient.hash(); }
};
