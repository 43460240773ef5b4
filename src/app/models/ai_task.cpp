/*
 * Writes an AITask as a value map and instantiates its Record base here, the one instantiation
 * that the extern template in the header points to.
 */
#include "app/models/ai_task.h"

#include "app/models/json_fields.h"
#include "app/models/record_impl.h"

namespace zovra::app {

backend::ValueMap AITask::toJson() const {
  using json_fields::toValue;
  return {
      {"id", id()},
      {"patientId", patientId()},
      {"patientName", patientName()},
      {"status", std::string(taskStatusName(status()))},
      {"createdAt", createdAt().toIso8601String()},
      {"completedAt", completedAt() ? backend::Value(completedAt()->toIso8601String()) : backend::Value()},
      {"errorMessage", toValue(errorMessage())},
      {"transcript", toValue(transcript())},
  };
}

template class Record<AITask, AITaskFields>;

}  // namespace zovra::app
