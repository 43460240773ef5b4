#pragma once

#include <string>
#include <vector>

#include "genai/json.h"

namespace zovra::genai {

enum class FunctionCallingMode { Auto, Any, None };

// How the model may call functions in one request: freely (Auto), must call one (Any),
// or not at all (None); with Any, only the allowed names when some are given.
struct ToolConfig {
  FunctionCallingMode mode = FunctionCallingMode::Auto;
  std::vector<std::string> allowedFunctionNames;

  Json toJson() const;
  bool operator==(const ToolConfig&) const = default;
};

}  // namespace zovra::genai
