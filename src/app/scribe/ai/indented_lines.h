#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace zovra::app::ai {

// The model is sensitive to the exact layout of its instructions, so every multi-line text is
// put together here: lines joined by line feeds, each preceded by `indent` blanks (the first
// one only when `indentFirst`).
std::string indentedLines(std::initializer_list<std::string_view> lines, int indent, bool indentFirst = true);

}  // namespace zovra::app::ai
