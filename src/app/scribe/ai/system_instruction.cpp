/*
 * Assembles the standing system instruction by concatenating built-in texts, three example-note
 * slots and the six section preferences in a fixed order. Each piece is a string_view into the
 * preferences, the built-in texts or local constants, and is copied into the result before the
 * function returns.
 */
#include "app/scribe/ai/system_instruction.h"

#include <string_view>

#include "app/scribe/ai/built_in_instruction_texts.h"

namespace zovra::app::ai {

namespace {

// Each header and the separator start with a line feed and six blanks, so every example note
// begins on its own indented line.
constexpr std::string_view kExamplesHeader = "\n      Here are three example notes to help guide you:\n      ";
constexpr std::string_view kExampleSeparator = "\n      ";
constexpr std::string_view kPreferencesHeader =
    "\n      Any provider specific preferences for each section are here- History: ";

// Example: with two physician notes, position 2 falls back to exampleNoteA, while positions 1 and
// 0 take the second and first notes.
std::string_view exampleNoteAt(const std::vector<std::string>& notes, std::size_t position, std::string_view builtIn) {
  return position < notes.size() ? std::string_view(notes[position]) : builtIn;
}

}  // namespace

std::string systemInstruction(const ModelPreferences& preferences) {
  const auto& notes = preferences.exampleNotes;
  std::string text;
  for (const std::string_view piece : {
           built_in::roleText(),
           built_in::guideline(),
           kExamplesHeader,
           exampleNoteAt(notes, 2, built_in::exampleNoteA()),
           kExampleSeparator,
           exampleNoteAt(notes, 1, built_in::exampleNoteB()),
           kExampleSeparator,
           exampleNoteAt(notes, 0, built_in::exampleNoteC()),
           kPreferencesHeader,
           std::string_view(preferences.history),
           std::string_view(", ROS: "),
           std::string_view(preferences.ros),
           std::string_view(", Physical Exam: "),
           std::string_view(preferences.physicalExam),
           std::string_view(", Procedures: "),
           std::string_view(preferences.procedures),
           std::string_view(", Reassessments: "),
           std::string_view(preferences.reassessments),
           std::string_view(", Assessment and Plan: "),
           std::string_view(preferences.assessmentAndPlan),
           built_in::closingRules(),
       })
    text += piece;
  return text;
}

}  // namespace zovra::app::ai
