/*
 * Keeps a message as its JSON object, with a role and a parts array. The constructors build the
 * array from Part values, fromJson checks a given object's shape, and role and parts read the
 * values back out of the JSON.
 */
#include "genai/content.h"

#include <stdexcept>

namespace zovra::genai {

Content::Content(std::string role, const std::vector<Part>& parts) : _json({{"role", std::move(role)}}) {
  Json wireParts = Json::array();
  for (const auto& part : parts) wireParts.push_back(part.toJson());
  _json["parts"] = std::move(wireParts);
}

Content::Content(std::string role, std::vector<Part>&& parts) : _json({{"role", std::move(role)}}) {
  Json wireParts = Json::array();
  // The rvalue overload converts each part by moving it, avoiding a copy of its JSON.
  for (auto& part : parts) wireParts.push_back(std::move(part).toJson());
  _json["parts"] = std::move(wireParts);
}

Content Content::fromJson(Json json) {
  // Only the shape is checked: an object whose parts, if present, are an array of objects. A
  // message without parts is accepted.
  if (!json.is_object()) throw std::invalid_argument("a message must be a JSON object");
  if (const auto parts = json.find("parts"); parts != json.end()) {
    if (!parts->is_array()) throw std::invalid_argument("the parts of a message must be a JSON array");
    for (const auto& part : *parts) {
      if (!part.is_object()) throw std::invalid_argument("a message part must be a JSON object");
    }
  }
  return Content(std::move(json));
}

std::string Content::role() const {
  const auto found = _json.find("role");
  // A missing role, or one that is not a string, reads as an empty string.
  return found != _json.end() && found->is_string() ? found->get<std::string>() : std::string();
}

std::vector<Part> Content::parts() const {
  std::vector<Part> parts;
  if (const auto found = _json.find("parts"); found != _json.end()) {
    // Each call converts every part anew; missing parts give an empty vector.
    for (const auto& part : *found) parts.push_back(Part::fromJson(part));
  }
  return parts;
}

}  // namespace zovra::genai
