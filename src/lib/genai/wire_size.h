#pragma once

#include <cstddef>

#include "genai/json.h"

namespace zovra::genai {

// The number of bytes `json` takes in a request body (compact form, as the client sends it),
// counted without writing it out: a recording's base64 text is tens of megabytes.
std::size_t wireSize(const Json& json);

}  // namespace zovra::genai
