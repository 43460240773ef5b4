/*
 * Pins the fixed texts sent to the model: for identifying the patient, for updating the record,
 * for priming a chat and for reporting a manual edit. Through the text_lines helpers it checks
 * their line counts, indentation and key phrases. It also checks that the identification request
 * forces a function call limited to the two identification tools, with a thinking budget of zero.
 */
#include <gtest/gtest.h>

#include <QDateTime>

#include "app/scribe/ai/ai_tools.h"
#include "app/scribe/ai/identification_request.h"
#include "app/scribe/ai/session_texts.h"
#include "support/text_lines.h"

namespace zovra::app::ai {
namespace {

using test_support::contains;
using test_support::leadingBlanks;
using test_support::textLines;

// Builds the run of blanks that a line is expected to start with.
std::string indent(std::size_t blanks) { return std::string(blanks, ' '); }

TEST(IdentificationRequest, InstructionIsEightLinesIndentedBySixteen) {
  const auto lines = textLines(identificationInstruction());
  // Nine lines: the eight lines of text plus a last line made only of the sixteen blanks that end
  // the text.
  ASSERT_EQ(lines.size(), 9u);
  for (const auto& line : lines) EXPECT_EQ(leadingBlanks(line), 16u) << line;
  EXPECT_EQ(lines[8], indent(16));
  EXPECT_TRUE(contains(lines[1], "\"zovra\""));
  EXPECT_TRUE(contains(lines[3], "\"Last Name, First Name\""));
  EXPECT_TRUE(contains(lines[4], "unidentifiedPatient"));
  EXPECT_EQ(lines[6], indent(16) + "Use the information in the selectOrAddPatient tool");
  EXPECT_EQ(lines[7], indent(16) + "Ensure all string values in function call arguments are properly JSON-escaped");
}

TEST(IdentificationRequest, ForcesACallOfTheTwoIdentificationToolsWithoutThinking) {
  const auto options = identificationRequestOptions();
  ASSERT_TRUE(options.tools.has_value());
  // Both declarations sit in a single Tool entry.
  EXPECT_EQ(*options.tools, (std::vector{genai::Tool{{selectOrAddPatientTool(), unidentifiedPatientTool()}}}));
  // Mode Any with an allowed-names list restricts the model to calling one of these two functions.
  EXPECT_EQ(options.toolConfig,
            (genai::ToolConfig{genai::FunctionCallingMode::Any, {"selectOrAddPatient", "unidentifiedPatient"}}));
  ASSERT_TRUE(options.generationConfig.has_value());
  EXPECT_EQ(options.generationConfig->toJson(), genai::Json::parse(R"({"thinkingConfig": {"thinkingBudget": 0}})"));
}

TEST(UpdateInstruction, CarriesTheLocalTimeWithHoursFromZeroToTwentyThree) {
  // The cases cover midnight, the step from noon into the afternoon, and the last millisecond of a
  // year. Hours are written 00 to 23, and milliseconds are dropped, so 23:59:59.999 is written
  // 23:59:59.
  const std::vector<std::pair<QDateTime, std::string>> cases{
      {QDateTime(QDate(2025, 3, 7), QTime(0, 5, 0)), "2025-03-07 00:05:00"},
      {QDateTime(QDate(2025, 3, 8), QTime(0, 0, 0)), "2025-03-08 00:00:00"},
      {QDateTime(QDate(2025, 3, 7), QTime(12, 30, 9)), "2025-03-07 12:30:09"},
      {QDateTime(QDate(2025, 3, 7), QTime(13, 0, 0)), "2025-03-07 13:00:00"},
      {QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59, 999)), "2025-12-31 23:59:59"},
  };
  for (const auto& [time, written] : cases) {
    SCOPED_TRACE(written);
    // The instruction takes a LocalDateTime, so each QDateTime is converted first.
    const auto lines = textLines(updateInstruction(LocalDateTime::fromQDateTime(time)));
    ASSERT_EQ(lines.size(), 6u);
    for (const auto& line : lines) EXPECT_EQ(leadingBlanks(line), 14u) << line;
    EXPECT_EQ(lines[3], indent(14) + "The time for any reassessments should be the current time: " + written + ".");
    EXPECT_TRUE(lines[4].starts_with(indent(14) + "DIARIZED TRANSCRIPT: ")) << lines[4];
    // As in the identification text, the last line holds only the indentation.
    EXPECT_EQ(lines[5], indent(14));
  }
}

TEST(SessionTexts, PrimingAndManualEditNoticeWrapTheirInputsAsTheyStand) {
  // ros is given as an empty list, so toString has a value for every field used here.
  const Patient patient({.id = "p-17", .firstName = "ANNA", .lastName = "SMITH", .ros = std::vector<std::string>{}});
  const auto priming = chatPrimingText(patient);
  // The priming text is the fixed prefix followed directly by Patient::toString, unchanged.
  EXPECT_EQ(priming, "Here are the patient details: " + patient.toString());
  // The priming history is exactly one user turn holding that text as its only part.
  EXPECT_EQ(chatPrimingHistory(patient), std::vector{genai::Content::user({genai::Part::text(priming)})});

  // The section name and the content go in verbatim, embedded newline included. The content is
  // followed by ". " whatever its own ending.
  EXPECT_EQ(manualEditNotice("ros", "Cardio: chest pain\nResp: no cough"),
            "The ros section of the patient record was manually updated to the following: Cardio: chest pain\n"
            "Resp: no cough. Take note of the changes, what the provider wanted added or removed, or what formatting "
            "they wanted changed. Use this if you are asked to update the patient record in the future.");
}

}  // namespace
}  // namespace zovra::app::ai
