#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/models/local_date_time.h"
#include "app/models/patient.h"
#include "genai/content.h"

namespace zovra::app::ai {

// What a patient's chat session starts from: the patient's record in its text form, as it
// stands when the session opens.
std::string chatPrimingText(const Patient& patient);
// The session's opening history: the priming text as the one user message.
std::vector<genai::Content> chatPrimingHistory(const Patient& patient);

// The last part of every task message: how to use the audio and pictures, the time that
// reassessments are stamped with (`now`, local, hours 00 to 23), and the request for a
// diarized transcript.
std::string updateInstruction(const LocalDateTime& now);

// Tells the patient's chat session that the physician rewrote a section by hand. `sectionKey`
// is the record's field name ("history", "ros", ...); `text` the section as typed.
std::string manualEditNotice(std::string_view sectionKey, std::string_view text);

}  // namespace zovra::app::ai
