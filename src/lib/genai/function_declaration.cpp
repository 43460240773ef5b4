/*
 * Wraps a function's name, description and parameters into a declaration whose parameters become
 * an object schema; toJson nests that schema's JSON under "parameters".
 */
#include "genai/function_declaration.h"

namespace zovra::genai {

// Schema::object throws invalid_argument when an optional name is not among the parameters, so
// such a declaration is never built.
FunctionDeclaration::FunctionDeclaration(std::string name, std::string description,
                                         std::vector<std::pair<std::string, Schema>> parameters,
                                         std::vector<std::string> optionalParameters)
    : _name(std::move(name)),
      _description(std::move(description)),
      _parameters(Schema::object(std::move(parameters), std::move(optionalParameters))) {}

Json FunctionDeclaration::toJson() const {
  return {{"name", _name}, {"description", _description}, {"parameters", _parameters.toJson()}};
}

}  // namespace zovra::genai
