/*
 * Builds parameter schemas and writes them as JSON for function declarations. An array holds its
 * single item schema in _items, an object keeps property names and schemas in two parallel vectors
 * in the given order, and toJson recurses through both.
 */
#include "genai/schema.h"

#include <algorithm>
#include <stdexcept>

namespace zovra::genai {

namespace {

const char* typeName(Schema::Type type) {
  switch (type) {
    case Schema::Type::String: return "string";
    case Schema::Type::Array: return "array";
    case Schema::Type::Object: return "object";
  }
  // Reached only for a value outside the three enumerators.
  throw std::logic_error("unknown schema type");
}

}  // namespace

Schema Schema::string(std::optional<std::string> description) {
  return Schema(Type::String, std::move(description));
}

Schema Schema::array(Schema items, std::optional<std::string> description) {
  Schema schema(Type::Array, std::move(description));
  schema._items.push_back(std::move(items));
  return schema;
}

Schema Schema::object(std::vector<std::pair<std::string, Schema>> properties,
                      std::vector<std::string> optionalProperties, std::optional<std::string> description) {
  Schema schema(Type::Object, std::move(description));
  for (auto& [name, property] : properties) {
    schema._propertyNames.push_back(name);
    schema._propertySchemas.push_back(std::move(property));
  }
  for (const auto& name : optionalProperties) {
    // Each optional name must be a declared property, or the whole object is rejected.
    if (std::find(schema._propertyNames.begin(), schema._propertyNames.end(), name) == schema._propertyNames.end())
      throw std::invalid_argument("optional property \"" + name + "\" is not a property of the object");
  }
  schema._optionalProperties = std::move(optionalProperties);
  return schema;
}

Json Schema::toJson() const {
  Json json = {{"type", typeName(_type)}};
  if (_description) json["description"] = *_description;
  // front() is filled by array(), the only way to get an Array schema.
  if (_type == Type::Array) json["items"] = _items.front().toJson();
  if (_type == Type::Object) {
    Json properties = Json::object();
    Json required = Json::array();
    for (std::size_t i = 0; i < _propertyNames.size(); ++i) {
      const auto& name = _propertyNames[i];
      properties[name] = _propertySchemas[i].toJson();
      // Required lists the non-optional names in property order: a, b, c with b optional give
      // ["a","c"]; no properties give empty properties and required.
      if (std::find(_optionalProperties.begin(), _optionalProperties.end(), name) == _optionalProperties.end())
        required.push_back(name);
    }
    json["properties"] = std::move(properties);
    json["required"] = std::move(required);
  }
  return json;
}

}  // namespace zovra::genai
