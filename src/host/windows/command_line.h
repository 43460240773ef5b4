#pragma once

#include <string>
#include <vector>

namespace zovra::host {

// The process's arguments after the program name, in order, as UTF-8; an argument that cannot
// be converted is passed on as an empty string, a command line that cannot be split gives none.
std::vector<std::string> ReadCommandLineArguments();

// UTF-8 of a null-terminated wide text; empty for null, empty text or text that is not valid
// UTF-16 (a lone surrogate).
std::string WideToUtf8(const wchar_t* text);

}  // namespace zovra::host
