#pragma once

#include <string>

#include "app/scribe/ai/model_preferences.h"

namespace zovra::app::ai {

// The model's standing instruction: the built-in role and guideline, three example notes, the
// section preferences and the closing rules. The physician's example notes fill the slots from
// the third note down to the first; a note the list lacks is replaced by a built-in one, and a
// note that is there is used as it stands, empty or not. Notes after the third are not used.
std::string systemInstruction(const ModelPreferences& preferences);

}  // namespace zovra::app::ai
