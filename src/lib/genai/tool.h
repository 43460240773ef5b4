#pragma once

#include <vector>

#include "genai/function_declaration.h"
#include "genai/json.h"

namespace zovra::genai {

// A group of functions offered to the model together.
struct Tool {
  std::vector<FunctionDeclaration> functionDeclarations;

  Json toJson() const;
  bool operator==(const Tool&) const = default;
};

}  // namespace zovra::genai
