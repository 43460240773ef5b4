#pragma once

#include <string>
#include <vector>

#include "genai/json.h"
#include "genai/part.h"

namespace zovra::genai {

// One turn of a conversation: who speaks ("user", "model", or "system" for the instruction)
// and its parts. Kept as wire JSON, so a turn received from the model is sent back unchanged.
class Content {
 public:
  Content(std::string role, const std::vector<Part>& parts);
  Content(std::string role, std::vector<Part>&& parts);
  static Content user(const std::vector<Part>& parts) { return Content("user", parts); }
  static Content user(std::vector<Part>&& parts) { return Content("user", std::move(parts)); }
  static Content fromJson(Json json);

  std::string role() const;
  std::vector<Part> parts() const;

  const Json& toJson() const { return _json; }
  bool operator==(const Content&) const = default;

 private:
  explicit Content(Json json) : _json(std::move(json)) {}

  Json _json;
};

}  // namespace zovra::genai
