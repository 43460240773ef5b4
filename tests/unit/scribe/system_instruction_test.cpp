/*
 * Checks how systemInstruction builds the model's system prompt from built-in texts and a
 * provider's ModelPreferences. The order is role text, guideline, a header with three example-note
 * slots, the per-section preferences, and the closing rules. A golden file guards the whole text
 * for one fixed set of preferences. The other tests pin how given notes fill the slots and the
 * shape of each built-in piece. They also pin the exact closing rules. The two headers below are
 * copied from the assembled text, so exampleSlots finds nothing if either one changes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/scribe/ai/built_in_instruction_texts.h"
#include "app/scribe/ai/system_instruction.h"
#include "support/golden_file.h"
#include "support/text_lines.h"

namespace zovra::app::ai {
namespace {

using test_support::contains;
using test_support::leadingBlanks;
using test_support::textLines;

// Six blanks after each newline match the indentation of the role text's body lines.
constexpr std::string_view kExamplesHeader = "\n      Here are three example notes to help guide you:\n      ";
// This header ends with the first label, History, so the example slots end where it begins.
constexpr std::string_view kPreferencesHeader =
    "\n      Any provider specific preferences for each section are here- History: ";

// Fixed values keep the golden comparison stable. exampleNotes keeps its default, so the built-in
// notes fill every slot.
ModelPreferences fixedPreferences() {
  return {
      .history = "Keep the HPI to one paragraph.",
      .ros = "List pertinent negatives only.",
      .physicalExam = "Start with the general appearance.",
      .procedures = "Mention that consent was obtained.",
      .reassessments = "Include the pain score.",
      .assessmentAndPlan = "Number the differential diagnoses.",
  };
}

// The three example slots, between the header that announces them and the preferences.
std::string exampleSlots(const std::string& instruction) {
  // Both headers are found by their first occurrence.
  const auto start = instruction.find(kExamplesHeader);
  const auto end = instruction.find(kPreferencesHeader);
  // It returns a marker instead of throwing, so the comparison fails with a readable value.
  if (start == std::string::npos || end == std::string::npos) return "<headers missing>";
  // The result is the text between the end of the examples header and the start of the preferences
  // header. With no notes, that is note A, newline and six blanks, note B, newline and six blanks,
  // note C.
  return instruction.substr(start + kExamplesHeader.size(), end - start - kExamplesHeader.size());
}

TEST(SystemInstruction, MatchesTheGoldenTextForFixedPreferences) {
  EXPECT_TRUE(golden::matchesGoldenFile(systemInstruction(fixedPreferences()), "ai_texts/system_instruction.txt"));
}

TEST(SystemInstruction, ExampleNotesFillTheSlotsFromTheThirdDownAndBuiltInsStandInForMissingOnes) {
  const std::string a(built_in::exampleNoteA()), b(built_in::exampleNoteB()), c(built_in::exampleNoteC());
  struct Case {
    const char* name;
    std::vector<std::string> notes;
    std::vector<std::string> slots;
  };
  // Notes fill the slots from the third backwards: the first note goes in slot three, the second
  // in slot two, the third in slot one. Slots left over keep built-ins A then B. Notes after the
  // third are ignored. An empty string still counts as a note and takes its slot.
  const std::vector<Case> cases{
      {"no notes", {}, {a, b, c}},
      {"one note", {"CC: first"}, {a, b, "CC: first"}},
      {"two notes", {"CC: first", "CC: second"}, {a, "CC: second", "CC: first"}},
      {"three notes", {"CC: first", "CC: second", "CC: third"}, {"CC: third", "CC: second", "CC: first"}},
      {"a fourth note is never used", {"one", "two", "three", "four"}, {"three", "two", "one"}},
      {"an empty note is used as it stands", {"one", ""}, {a, "", "one"}},
  };
  for (const auto& [name, notes, slots] : cases) {
    SCOPED_TRACE(name);
    auto preferences = fixedPreferences();
    preferences.exampleNotes = notes;
    // The expected slots are joined by a newline and six blanks, just as in the assembled text.
    EXPECT_EQ(exampleSlots(systemInstruction(preferences)), slots[0] + "\n      " + slots[1] + "\n      " + slots[2]);
  }
}

TEST(SystemInstruction, EmptyPreferencesLeaveEachLabelDirectlyBeforeTheNextSeparator) {
  // Empty preferences give an empty text for every section and no example notes.
  const auto instruction = systemInstruction({});
  // An empty preference leaves ", " directly after each label's ": ". The last label is followed
  // directly by the closing rules.
  EXPECT_TRUE(instruction.ends_with(std::string(kPreferencesHeader) +
                                    ", ROS: , Physical Exam: , Procedures: , Reassessments: , Assessment and Plan: " +
                                    std::string(built_in::closingRules())))
      << instruction.substr(instruction.size() - 500);
  // The prompt opens with role text, guideline, examples header and note A, with nothing between
  // them.
  EXPECT_TRUE(instruction.starts_with(std::string(built_in::roleText()) + std::string(built_in::guideline()) +
                                      std::string(kExamplesHeader) + std::string(built_in::exampleNoteA())));
}

TEST(SystemInstruction, RoleTextIsElevenLinesLeadingIntoTheGuideline) {
  const auto lines = textLines(built_in::roleText());
  // Only the first line starts flush; the other ten carry six blanks.
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(leadingBlanks(lines[0]), 0u);
  for (std::size_t index = 1; index < lines.size(); ++index) EXPECT_EQ(leadingBlanks(lines[index]), 6u) << index;
  EXPECT_TRUE(contains(lines[4], R"("History", "ROS", "Physical Exam", "Procedures", "Reassessments" and )"
                                 R"("Assessment and Plan")"));
  // The last line ends in a space, so the guideline's title follows it on the same line of the
  // prompt.
  EXPECT_EQ(lines[10], "      Follow these guidelines, but you can make deviations as appropriate: ");
}

TEST(SystemInstruction, GuidelineHasItsTitleAndSixHeadedBlocksOfLabelledRules) {
  const auto guideline = built_in::guideline();
  // Because of the final newline, textLines yields a trailing empty line, which pop_back removes
  // before the checks.
  ASSERT_TRUE(guideline.ends_with('\n'));
  auto lines = textLines(guideline);
  lines.pop_back();
  EXPECT_EQ(lines.front(), "Standard Emergency Medicine H&P Structure");

  std::vector<std::string> headings;
  // Index 0 is the title, which is checked separately above.
  for (std::size_t index = 1; index < lines.size(); ++index) {
    const auto& line = lines[index];
    EXPECT_EQ(leadingBlanks(line), 0u) << line;
    // An empty line separates two blocks and must be followed by the next block's heading. The
    // heading is recorded and skipped, so it is not held to the "label: rule" form.
    if (line.empty()) {
      ASSERT_LT(index + 1, lines.size());
      headings.push_back(lines[index + 1]);
      ++index;
    } else {
      EXPECT_TRUE(contains(line, ": ")) << "not a labelled rule: " << line;
    }
  }
  // Headings are compared exactly as they stand, numbering included.
  EXPECT_EQ(headings, (std::vector<std::string>{"1. History", "2. Review of Systems", "2. Physical Exam",
                                                "3. Procedures", "4. Reassessments", "5. Assessment & Plan"}));
  // These fragments pin the quoted vocabulary and the date-time format the model is told to use.
  for (const char* fragment : {"OLD CARTS", "OPQRST", "\"lethargic\" or \"distressed\"", "\"YYYY-MM-DD HH:MM:SS\"",
                               "\"an oral medicine\", \"an IV medicine\" or \"an IM medicine\"",
                               "\"treatment for [condition/symptom] started\""})
    EXPECT_TRUE(contains(guideline, fragment)) << fragment;
}

TEST(SystemInstruction, BuiltInExampleNotesAreUnindentedNotesWithTheirLabels) {
  struct Case {
    const char* name;
    std::string_view note;
    std::vector<std::string_view> labels;
    std::string_view typography;
  };
  // Labels are listed in the order they open lines in the note. typography is one character the
  // note must contain; C's empty string is contained in any text.
  const std::vector<Case> cases{
      {"A",
       built_in::exampleNoteA(),
       {"Chief Complaint:", "HPI:", "ROS:", "PMH:", "Medications and Allergies:", "Family history:", "Social history:",
        "Physical Exam:", "CVS:", "Resp:", "Abdomen:", "Assessment:", "Plan:", "Disposition:"},
       "\u201c"},
      {"B",
       built_in::exampleNoteB(),
       {"CC:", "HPI:", "Last Known Well (LKW):", "Witness:", "Symptoms:", "Pertinent History:", "PMH:", "Medications:",
        "Allergies:", "Objective (Physical Exam):", "General:", "Neuro (NIHSS Summary):", "Diagnostics:", "Labs:",
        "Imaging:", "Assessment & Plan:", "Impression:", "Differential:", "Plan:"},
       "\u2019"},
      {"C", built_in::exampleNoteC(), {"CC:", "HPI:", "PE:", "A/P:", "Plan:"}, ""},
  };
  for (const auto& [name, note, labels, typography] : cases) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(note.ends_with('\n'));
    auto lines = textLines(note);
    lines.pop_back();
    for (const auto& line : lines) EXPECT_EQ(leadingBlanks(line), 0u) << line;
    // Labels open lines, in this order.
    std::size_t line = 0;
    // The search resumes at the matched line rather than past it. Labels therefore need only
    // appear in non-decreasing line order.
    for (const auto label : labels) {
      while (line < lines.size() && !lines[line].starts_with(label)) ++line;
      EXPECT_LT(line, lines.size()) << "missing or out of order: " << label;
    }
    EXPECT_TRUE(contains(note, typography));
  }
  // Six lines counts the empty trailing one that follows note C's final newline.
  EXPECT_EQ(textLines(built_in::exampleNoteC()).size(), 6u);
  EXPECT_TRUE(contains(built_in::exampleNoteA(), "\u201d"));
}

TEST(SystemInstruction, ClosingRulesStandWordForWord) {
  EXPECT_EQ(built_in::closingRules(),
            "\n"
            "      You may also update the patient demographic details if you find new information.\n"
            "      Use the patient details provided to you to help fill in any missing information.\n"
            "      Always be concise and to the point in your summaries.',\n"
            "      Ensure all string values in function call arguments are properly JSON-escaped.\n"
            "      ");
  // The length is pinned in bytes as well.
  EXPECT_EQ(built_in::closingRules().size(), 328u);
}

}  // namespace
}  // namespace zovra::app::ai
