#include "genai/generation_config.h"

namespace zovra::genai {

Json GenerationConfig::toJson() const {
  Json json = Json::object();
  if (thinkingBudget) json["thinkingConfig"] = {{"thinkingBudget", *thinkingBudget}};
  return json;
}

}  // namespace zovra::genai
