#pragma once

#include <optional>
#include <vector>

#include "genai/generation_config.h"
#include "genai/tool.h"
#include "genai/tool_config.h"

namespace zovra::genai {

// What one request sets for itself; `tools`, when given, replace the model's own.
struct GenerateContentOptions {
  std::optional<std::vector<Tool>> tools;
  std::optional<ToolConfig> toolConfig;
  std::optional<GenerationConfig> generationConfig;
};

}  // namespace zovra::genai
