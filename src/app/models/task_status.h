#pragma once

#include <string>
#include <string_view>

namespace zovra::app {

enum class TaskStatus { pending, processing, completed, error };

// The value's name, which is also its JSON value ("pending", ...).
std::string_view taskStatusName(TaskStatus status);
// "TaskStatus." followed by the name.
std::string toString(TaskStatus status);

}  // namespace zovra::app
