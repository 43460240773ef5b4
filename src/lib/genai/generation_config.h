#pragma once

#include <optional>

#include "genai/json.h"

namespace zovra::genai {

// Generation settings of one request; what is left unset keeps the service's default.
struct GenerationConfig {
  std::optional<int> thinkingBudget;

  Json toJson() const;
  bool operator==(const GenerationConfig&) const = default;
};

}  // namespace zovra::genai
