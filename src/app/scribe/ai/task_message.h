#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QByteArray>

#include "app/models/local_date_time.h"
#include "genai/content.h"

namespace zovra::app::ai {

// The message that sends a task to the patient's chat: the recording under `audioType` ("audio/wav",
// or "audio/mp3" when compressed) or, without audio, a text saying so; the pictures in the order
// taken; the update instruction for `now`.
genai::Content taskMessage(const std::optional<QByteArray>& audio, const std::string& audioType,
                           const std::vector<QByteArray>& screenshots, const LocalDateTime& now);

}  // namespace zovra::app::ai
