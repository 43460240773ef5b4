#pragma once

#include <string>
#include <vector>

namespace zovra::host {

// The arguments after the program name, in order, as UTF-8; an argument that is not valid
// UTF-8 is passed on as an empty string.
std::vector<std::string> readCommandLineArguments(int argc, const char* const* argv);

}  // namespace zovra::host
