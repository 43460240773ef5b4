/*
 * Builds the user turn that sends one task: the audio, or a text saying none was produced, then
 * every screenshot as a JPEG part, and the update instruction last.
 */
#include "app/scribe/ai/task_message.h"

#include <utility>

#include "app/scribe/ai/session_texts.h"

namespace zovra::app::ai {

genai::Content taskMessage(const std::optional<QByteArray>& audio, const std::string& audioType,
                           const std::vector<QByteArray>& screenshots, const LocalDateTime& now) {
  std::vector<genai::Part> parts;
  parts.reserve(screenshots.size() + 2);
  // Audio that is present but empty counts as missing, so the model is told that no audio was
  // generated.
  if (audio && !audio->isEmpty()) {
    parts.push_back(genai::Part::inlineData(audioType, *audio));
  } else {
    parts.push_back(genai::Part::text("Error: No audio was generated from the recording."));
  }
  for (const auto& screenshot : screenshots) parts.push_back(genai::Part::inlineData("image/jpeg", screenshot));
  parts.push_back(genai::Part::text(updateInstruction(now)));
  return genai::Content::user(std::move(parts));
}

}  // namespace zovra::app::ai
