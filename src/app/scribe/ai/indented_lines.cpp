/*
 * Joins instruction lines into one text; an empty list gives an empty text. Example: "a" and "b"
 * with indent 2 and indentFirst false give "a", a line feed, two blanks, "b".
 */
#include "app/scribe/ai/indented_lines.h"

namespace zovra::app::ai {

std::string indentedLines(std::initializer_list<std::string_view> lines, int indent, bool indentFirst) {
  std::string text;
  bool first = true;
  for (const auto line : lines) {
    if (!first) text += '\n';
    if (!first || indentFirst) text.append(static_cast<std::size_t>(indent), ' ');
    text += line;
    first = false;
  }
  return text;
}

}  // namespace zovra::app::ai
