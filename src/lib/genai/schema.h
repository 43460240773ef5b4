#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "genai/json.h"

namespace zovra::genai {

// The shape of a function parameter as the model is told about it.
class Schema {
 public:
  enum class Type { String, Array, Object };

  static Schema string(std::optional<std::string> description = std::nullopt);
  static Schema array(Schema items, std::optional<std::string> description = std::nullopt);
  // Every property not named in `optionalProperties` is required; properties keep their order.
  static Schema object(std::vector<std::pair<std::string, Schema>> properties,
                       std::vector<std::string> optionalProperties = {},
                       std::optional<std::string> description = std::nullopt);

  Type type() const { return _type; }
  const std::optional<std::string>& description() const { return _description; }

  Json toJson() const;
  bool operator==(const Schema&) const = default;

 private:
  Schema(Type type, std::optional<std::string> description) : _type(type), _description(std::move(description)) {}

  Type _type;
  std::optional<std::string> _description;
  std::vector<Schema> _items;  // the one item schema of an array
  std::vector<std::string> _propertyNames;
  std::vector<Schema> _propertySchemas;
  std::vector<std::string> _optionalProperties;
};

}  // namespace zovra::genai
