#pragma once

#include <exception>
#include <string>

namespace zovra::app::ai {

// What the physician is told, once, when a task ends in error: whose note, what failed, and
// that the task list offers the retry. `failure` may be null when the cause is not known.
std::string taskFailureNotice(const std::string& patientName, std::exception_ptr failure);

}  // namespace zovra::app::ai
