/*
 * Produces the texts a patient's chat session is built from: the priming message with the
 * patient's record, the update instruction that closes each task message, and the notice of a hand
 * edit. chatPrimingHistory wraps chatPrimingText as the session's only user turn.
 */
#include "app/scribe/ai/session_texts.h"

#include <QString>

#include "app/scribe/ai/indented_lines.h"

namespace zovra::app::ai {

std::string chatPrimingText(const Patient& patient) { return "Here are the patient details: " + patient.toString(); }

std::vector<genai::Content> chatPrimingHistory(const Patient& patient) {
  return {genai::Content::user({genai::Part::text(chatPrimingText(patient))})};
}

std::string updateInstruction(const LocalDateTime& now) {
  constexpr int kIndent = 14;
  // The guideline asks the model for "YYYY-MM-DD HH:MM:SS", so the hour runs from 00 to 23.
  const std::string time = now.toQDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
  // The time is fixed into the text when it is built, so a task message keeps the time it was
  // composed at.
  const std::string timeLine = "The time for any reassessments should be the current time: " + time + ".";
  // Fourteen blanks precede every line, the first included, and the final empty entry leaves a
  // line feed and fourteen blanks at the end.
  return indentedLines(
      {
          "Use the attached audio and pictures to update the patient's note sections as needed with the update "
          "patient tool.",
          "The pictures should pertain to the current patient; if the information in a picture does not match the "
          "current patient, you may disregard that picture.",
          "Pictures of previous notes may be used for the history or reassessment sections, as the context "
          "indicates, but not for the assessment and plan, which must be new and specific to today's visit.",
          timeLine,
          "DIARIZED TRANSCRIPT: In the text of your reply, give a full, verbatim, diarized transcript of the audio "
          "that tells the physician, the patient and any other speakers apart, while still making any necessary "
          "tool calls.",
          "",
      },
      kIndent);
}

// The section key and text go in verbatim, without quotes; a text that already ends in a full stop
// is followed by a second one.
std::string manualEditNotice(std::string_view sectionKey, std::string_view text) {
  std::string notice = "The ";
  notice += sectionKey;
  notice += " section of the patient record was manually updated to the following: ";
  notice += text;
  notice +=
      ". Take note of the changes, what the provider wanted added or removed, or what formatting they wanted "
      "changed. Use this if you are asked to update the patient record in the future.";
  return notice;
}

}  // namespace zovra::app::ai
