#pragma once

#include <string>
#include <vector>

#include "app/models/locations.h"
#include "app/scribe/ai/model_preferences.h"
#include "genai/generative_ai.h"
#include "genai/generative_model.h"
#include "genai/tool.h"

namespace zovra::app::ai {

// Everything the hosted model is set up with: where it runs, which model, its standing
// instruction and the tools it is offered (updatePatient only). No safety, generation or tool
// settings: the service's defaults apply.
struct GenerativeModelConfig {
  std::string location;  // the service location of the practice location ("us", "global", ...)
  std::string modelName;
  std::string systemInstruction;
  std::vector<genai::Tool> tools;

  // The model on `service`. A model name that cannot go into a request address fails the
  // first request with GenerativeAiError "INVALID_MODEL_NAME", before anything is sent.
  genai::GenerativeModel createModel(genai::GenerativeAi& service) const;

  bool operator==(const GenerativeModelConfig&) const = default;
};

// The configuration for the physician's current preferences, model name and practice location.
// Nothing is checked here: an empty preference or model name goes in as it is.
GenerativeModelConfig buildModelConfig(const ModelPreferences& preferences, std::string modelName, Locations location);

}  // namespace zovra::app::ai
