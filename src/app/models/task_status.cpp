/*
 * Gives each TaskStatus its text name, which serves as its JSON value and, with a prefix, as its
 * text form.
 */
#include "app/models/task_status.h"

namespace zovra::app {

std::string_view taskStatusName(TaskStatus status) {
  switch (status) {
    case TaskStatus::pending:
      return "pending";
    case TaskStatus::processing:
      return "processing";
    case TaskStatus::completed:
      return "completed";
    case TaskStatus::error:
      return "error";
  }
  // Reached only for a value outside the four enumerators, which then reads as "pending".
  return "pending";
}

std::string toString(TaskStatus status) { return "TaskStatus." + std::string(taskStatusName(status)); }

}  // namespace zovra::app
