/*
 * Turns a ToolConfig into the request's functionCallingConfig object: the mode goes by its wire
 * name, and the allowed names go in only when the list is not empty.
 */
#include "genai/tool_config.h"

#include <stdexcept>

namespace zovra::genai {

namespace {

const char* modeName(FunctionCallingMode mode) {
  switch (mode) {
    case FunctionCallingMode::Auto: return "AUTO";
    case FunctionCallingMode::Any: return "ANY";
    case FunctionCallingMode::None: return "NONE";
  }
  // Reached only for a value outside the three enumerators, such as one cast from an integer, for
  // which no name can be sent.
  throw std::logic_error("unknown function-calling mode");
}

}  // namespace

Json ToolConfig::toJson() const {
  Json calling = {{"mode", modeName(mode)}};
  if (!allowedFunctionNames.empty()) calling["allowedFunctionNames"] = allowedFunctionNames;
  return {{"functionCallingConfig", std::move(calling)}};
}

}  // namespace zovra::genai
