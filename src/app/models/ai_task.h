/*
 * Declares the in-memory AI task. AITaskFields holds the data and exposes each field by name
 * through forEachField, and AITask wraps it in the Record base behind read-only accessors.
 * Equality compares every field, and std::hash defers to the record's hash, so tasks can key
 * unordered containers.
 */
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QByteArray>

#include "app/models/local_date_time.h"
#include "app/models/record.h"
#include "app/models/task_status.h"
#include "backend/value.h"

namespace zovra::app {

struct AITaskFields {
  std::string id{};
  std::string patientId{};
  // The patient's display name when the task was made.
  std::string patientName{};
  // New tasks start pending; for the restart gate, any status but completed counts as audio not
  // yet sent.
  TaskStatus status = TaskStatus::pending;
  LocalDateTime createdAt{};
  std::optional<LocalDateTime> completedAt{};
  std::optional<std::string> errorMessage{};
  std::optional<std::string> transcript{};
  std::optional<backend::ValueMap> noteUpdates{};
  // The screenshots taken during the recording.
  std::optional<std::vector<QByteArray>> screenshots{};

  bool operator==(const AITaskFields&) const = default;

  // Gives the visitor each field's key and a const reference to it, in declaration order. A new
  // field must be added here as well as to the struct; the defaulted operator== picks it up by
  // itself. toJson writes only the first eight of these.
  template <typename Visitor>
  void forEachField(Visitor&& visit) const {
    visit("id", id);
    visit("patientId", patientId);
    visit("patientName", patientName);
    visit("status", status);
    visit("createdAt", createdAt);
    visit("completedAt", completedAt);
    visit("errorMessage", errorMessage);
    visit("transcript", transcript);
    visit("noteUpdates", noteUpdates);
    visit("screenshots", screenshots);
  }
};

// One stopped recording on its way through the generative model; lives in memory only.
class AITask : public Record<AITask, AITaskFields> {
 public:
  static constexpr const char* kRecordName = "AITask";

  explicit AITask(Fields fields) : Record(std::move(fields)) {}

  // Everything but the note updates and screenshots; date-times as ISO 8601 texts.
  backend::ValueMap toJson() const;

  const std::string& id() const { return _fields.id; }
  const std::string& patientId() const { return _fields.patientId; }
  const std::string& patientName() const { return _fields.patientName; }
  TaskStatus status() const { return _fields.status; }
  const LocalDateTime& createdAt() const { return _fields.createdAt; }
  const std::optional<LocalDateTime>& completedAt() const { return _fields.completedAt; }
  const std::optional<std::string>& errorMessage() const { return _fields.errorMessage; }
  const std::optional<std::string>& transcript() const { return _fields.transcript; }
  const std::optional<backend::ValueMap>& noteUpdates() const { return _fields.noteUpdates; }
  const std::optional<std::vector<QByteArray>>& screenshots() const { return _fields.screenshots; }
};

// Stops other files from instantiating the Record base themselves; ai_task.cpp provides the
// instantiation.
extern template class Record<AITask, AITaskFields>;

}  // namespace zovra::app

// Lets AITask be used directly as a key of std::unordered_set or std::unordered_map.
template <>
struct std::hash<zovra::app::AITask> {
  std::size_t operator()(const zovra::app::AITask& task) const { return task.hash(); }
};
