/*
 * Turns the physician's preferences, model name and practice location into a model configuration,
 * and that configuration into a model on a given service. The tools offered are always the single
 * updatePatient declaration.
 */
#include "app/scribe/ai/generative_model_config.h"

#include "app/scribe/ai/ai_tools.h"
#include "app/scribe/ai/system_instruction.h"

namespace zovra::app::ai {

genai::GenerativeModel GenerativeModelConfig::createModel(genai::GenerativeAi& service) const {
  return service.generativeModel(location, modelName, systemInstruction, tools);
}

GenerativeModelConfig buildModelConfig(const ModelPreferences& preferences, std::string modelName, Locations location) {
  return {
      .location = std::string(locationString(location)),
      .modelName = std::move(modelName),
      .systemInstruction = systemInstruction(preferences),
      .tools = {genai::Tool{{updatePatientTool()}}},
  };
}

}  // namespace zovra::app::ai
