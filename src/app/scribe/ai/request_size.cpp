/*
 * Shrinks a chat's history before a send by swapping inline media for text placeholders.
 * makeRoomFor walks the turns oldest first and asks withoutMedia for a media-free copy of each
 * turn. It writes the copy back with replaceTurn and measures again with requestSize, until the
 * request fits or the history runs out.
 */
#include "app/scribe/ai/request_size.h"

#include <vector>

namespace zovra::app::ai {
namespace {

std::string placeholderFor(const genai::Json& inlineData) {
  // A part whose inlineData is not an object, or has no mimeType, is called "media" in the
  // placeholder.
  const std::string mimeType = inlineData.is_object() ? inlineData.value("mimeType", "media") : "media";
  return "[" + mimeType + " sent earlier in this conversation, left out here to keep the request within its size limit]";
}

// The turn with its media replaced; none when it has no media.
std::optional<genai::Content> withoutMedia(const genai::Content& turn) {
  std::vector<genai::Part> parts;
  bool replaced = false;
  for (const auto& part : turn.parts()) {
    const auto media = part.toJson().find("inlineData");
    if (media == part.toJson().end()) {
      parts.push_back(part);
      continue;
    }
    parts.push_back(genai::Part::text(placeholderFor(*media)));
    replaced = true;
  }
  if (!replaced) return std::nullopt;
  return genai::Content(turn.role(), parts);
}

}  // namespace

std::size_t makeRoomFor(genai::ChatSession& chat, const genai::Content& message, std::size_t limit) {
  std::size_t size = chat.requestSize(message);
  // Each turn is visited once, oldest first; the loop stops as soon as the measured size is within
  // the limit.
  for (std::size_t index = 0; size > limit && index < chat.history().size(); ++index) {
    auto smaller = withoutMedia(chat.history()[index]);
    // Turns with no inline data are left untouched and cost no new measurement.
    if (!smaller) continue;
    chat.replaceTurn(index, std::move(*smaller));
    size = chat.requestSize(message);
  }
  return size;
}

}  // namespace zovra::app::ai
