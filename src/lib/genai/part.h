#pragma once

#include <optional>
#include <string>

#include <QByteArray>

#include "genai/function_call.h"
#include "genai/json.h"

namespace zovra::genai {

// One piece of a message. A part keeps its wire JSON whole, so that a part received from the
// model (thought parts, signatures, fields we do not know) goes back exactly as it came.
class Part {
 public:
  static Part text(std::string text);
  // The bytes travel base64-encoded under their MIME type.
  static Part inlineData(std::string mimeType, const QByteArray& bytes);
  // `response` is the JSON object handed back to the model for its call of `name`.
  static Part functionResponse(std::string name, Json response);
  static Part fromJson(Json json);

  // The text of a text part (thought summaries included; see isThought).
  std::optional<std::string> text() const;
  bool isThought() const;
  std::optional<FunctionCall> functionCall() const;
  bool isFunctionResponse() const;

  const Json& toJson() const& { return _json; }
  // Hands the wire JSON over without a copy (inline data can be tens of megabytes).
  Json toJson() && { return std::move(_json); }
  bool operator==(const Part&) const = default;

 private:
  explicit Part(Json json) : _json(std::move(json)) {}

  Json _json;
};

}  // namespace zovra::genai
