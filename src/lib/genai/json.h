#pragma once

#include <nlohmann/json.hpp>

namespace zovra::genai {

// Wire JSON keeps the order of keys as written or received, so that the model's turns go
// back to the service as they came.
using Json = nlohmann::ordered_json;

}  // namespace zovra::genai
