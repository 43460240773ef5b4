#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error_reporting/event.h"

namespace zovra::error_reporting {

// The calling thread's stack, oldest call first, without the innermost `skip` calls (the
// reporter's own). Each frame names its module and, where the module exports it, its function.
std::vector<StackFrame> currentStack(int skip);

// One line as the C library's stack writer prints it ("module(symbol+0x1c) [0x7f12...]",
// the symbol and offset possibly missing); none when the line is not one.
std::optional<StackFrame> parseStackLine(std::string_view line);

// A C++ symbol as written in the source; the name itself when it is not a mangled one.
std::string demangled(const std::string& symbol);

}  // namespace zovra::error_reporting
