#pragma once

#include <cstddef>

#include "genai/chat_session.h"
#include "genai/content.h"

namespace zovra::app::ai {

// The default limit on the size of one request to the model; every request carries the whole
// history of the patient's chat, so without a limit a patient's requests would grow with each
// task until the service refuses them.
inline constexpr std::size_t kDefaultRequestSizeLimit = 20'000'000;

// Makes room for `message` on `chat`: while sending it would pass `limit` bytes, the recordings
// and pictures of the oldest turn that still has some are replaced by a short text saying what
// was there (the turn's text parts stay). Gives the size of the request that sending
// `message` now makes, which can still pass the limit when the message alone does.
std::size_t makeRoomFor(genai::ChatSession& chat, const genai::Content& message, std::size_t limit);

}  // namespace zovra::app::ai
