#pragma once

#include <optional>
#include <string>

#include "genai/json.h"

namespace zovra::genai {

// A call the model asks for: the function's name and its arguments (a JSON object, as the
// model gave them). `id` is set when the service tags the call for its response.
struct FunctionCall {
  std::string name;
  Json args = Json::object();
  std::optional<std::string> id;

  bool operator==(const FunctionCall&) const = default;
};

}  // namespace zovra::genai
