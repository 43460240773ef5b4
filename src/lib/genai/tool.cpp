/*
 * Serializes a Tool as an object whose functionDeclarations array holds each declaration's JSON in
 * order.
 */
#include "genai/tool.h"

namespace zovra::genai {

Json Tool::toJson() const {
  Json declarations = Json::array();
  for (const auto& declaration : functionDeclarations) declarations.push_back(declaration.toJson());
  return {{"functionDeclarations", std::move(declarations)}};
}

}  // namespace zovra::genai
