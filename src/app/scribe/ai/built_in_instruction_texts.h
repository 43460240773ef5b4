#pragma once

#include <string_view>

// The fixed pieces of the system instruction. The physician's own preferences and example
// notes are slotted in between them (see system_instruction.h).
namespace zovra::app::ai::built_in {

// Who the model is and how it treats the note sections; ends with a blank, ready for the
// guideline.
std::string_view roleText();
// How an emergency-department history and physical is laid out, section by section.
std::string_view guideline();
// The examples that stand in for missing example notes of the physician's.
std::string_view exampleNoteA();
std::string_view exampleNoteB();
std::string_view exampleNoteC();
// What the instruction ends with, after the section preferences.
std::string_view closingRules();

}  // namespace zovra::app::ai::built_in
