/*
 * Builds the screenshot request that identifies the patient: a fixed instruction text, the image,
 * and options that narrow the model to the two identification tools. identificationRequestContents
 * puts the instruction before the image in one user turn. identificationRequestOptions goes with
 * it so that the model answers with a call of one of those tools rather than with text.
 */
#include "app/scribe/ai/identification_request.h"

#include "app/scribe/ai/ai_tools.h"
#include "app/scribe/ai/indented_lines.h"

namespace zovra::app::ai {

std::string identificationInstruction() {
  // Every line is preceded by sixteen blanks, the first too, since indentFirst defaults to true;
  // the final empty entry ends the text with a line feed and sixteen blanks.
  constexpr int kIndent = 16;
  return indentedLines(
      {
          "Use only the current attached screenshot to identify the patient; do not use any previous "
          "screenshots.",
          "Ignore the app titled \"zovra\" if it appears in the screenshot: it is this app and may already "
          "show the wrong patient. Look for the patient details outside of it, especially in the electronic "
          "medical record window.",
          "The image may contain a list of patients; only the patient who is currently the main focus of the "
          "screen is wanted.",
          "The patient information is likely to be in a title bar or header with the patient's name in the "
          "top left corner, usually in capital letters and written \"Last Name, First Name\".",
          "If the screenshot contains no patient information, or you cannot confidently identify a single "
          "patient, run the unidentifiedPatient tool.",
          "Otherwise collect all of the demographic information from the picture: the last name (one or more "
          "words in capital letters), the first name (one or more words in capital letters), the MRN, the "
          "birthdate, the phone number and the PCP.",
          "Use the information in the selectOrAddPatient tool",
          "Ensure all string values in function call arguments are properly JSON-escaped",
          "",
      },
      kIndent);
}

genai::GenerateContentOptions identificationRequestOptions() {
  const auto& select = selectOrAddPatientTool();
  const auto& unidentified = unidentifiedPatientTool();
  // Mode Any with both names allowed makes the reply a call of one of these two tools, and a
  // thinking budget of zero leaves the model no thinking for this request.
  return {
      .tools = std::vector{genai::Tool{{select, unidentified}}},
      .toolConfig = genai::ToolConfig{genai::FunctionCallingMode::Any, {select.name(), unidentified.name()}},
      .generationConfig = genai::GenerationConfig{.thinkingBudget = 0},
  };
}

// One user turn: the instruction text first, then the screenshot labelled "image/jpeg" whatever
// its actual bytes are.
std::vector<genai::Content> identificationRequestContents(const QByteArray& screenshot) {
  return {genai::Content::user(
      {genai::Part::text(identificationInstruction()), genai::Part::inlineData("image/jpeg", screenshot)})};
}

}  // namespace zovra::app::ai
