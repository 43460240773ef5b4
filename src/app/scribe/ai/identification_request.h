#pragma once

#include <string>
#include <vector>

#include <QByteArray>

#include "genai/content.h"
#include "genai/generate_content_options.h"

namespace zovra::app::ai {

// The request that finds the patient on a screenshot of the medical record. It runs on the
// model's own system instruction, but offers only selectOrAddPatient and unidentifiedPatient in
// place of the model's tools, forces a call of one of them and does not let the model think.

// What the model is told to do with the screenshot.
std::string identificationInstruction();
// The request's tools, tool configuration and generation settings.
genai::GenerateContentOptions identificationRequestOptions();
// The one user message: the instruction, then the screenshot. The screenshot is labelled JPEG
// whatever the capture delivered.
std::vector<genai::Content> identificationRequestContents(const QByteArray& screenshot);

}  // namespace zovra::app::ai
