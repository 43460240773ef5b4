#pragma once

#include <string>
#include <utility>
#include <vector>

#include "genai/json.h"
#include "genai/schema.h"

namespace zovra::genai {

// A function the model may call: its name, what it does, and its parameters (an object schema).
class FunctionDeclaration {
 public:
  FunctionDeclaration(std::string name, std::string description,
                      std::vector<std::pair<std::string, Schema>> parameters,
                      std::vector<std::string> optionalParameters = {});

  const std::string& name() const { return _name; }
  const std::string& description() const { return _description; }
  const Schema& parameters() const { return _parameters; }

  Json toJson() const;
  bool operator==(const FunctionDeclaration&) const = default;

 private:
  std::string _name;
  std::string _description;
  Schema _parameters;
};

}  // namespace zovra::genai
