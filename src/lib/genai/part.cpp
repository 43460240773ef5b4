/*
 * Builds message parts as wire JSON and reads typed fields back out of them. Each reader checks a
 * key's presence and JSON type and treats anything else as absent, so unknown or malformed parts
 * yield no text, no call and no thought flag rather than an error.
 */
#include "genai/part.h"

#include <stdexcept>

namespace zovra::genai {

Part Part::text(std::string text) {
  return Part(Json{{"text", std::move(text)}});
}

Part Part::inlineData(std::string mimeType, const QByteArray& bytes) {
  // Built by moves: a recording's base64 text runs to tens of megabytes, and an initializer
  // list would copy it.
  Json data = Json::object();
  data["mimeType"] = std::move(mimeType);
  data["data"] = bytes.toBase64().toStdString();
  Json part = Json::object();
  part["inlineData"] = std::move(data);
  return Part(std::move(part));
}

Part Part::functionResponse(std::string name, Json response) {
  // Only an object is accepted; the name is not checked.
  if (!response.is_object()) throw std::invalid_argument("a function response must be a JSON object");
  return Part(Json{{"functionResponse", {{"name", std::move(name)}, {"response", std::move(response)}}}});
}

Part Part::fromJson(Json json) {
  if (!json.is_object()) throw std::invalid_argument("a message part must be a JSON object");
  return Part(std::move(json));
}

std::optional<std::string> Part::text() const {
  const auto found = _json.find("text");
  if (found == _json.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

bool Part::isThought() const {
  const auto found = _json.find("thought");
  // A thought only when the flag is the boolean true; a string "true" does not count.
  return found != _json.end() && found->is_boolean() && found->get<bool>();
}

std::optional<FunctionCall> Part::functionCall() const {
  const auto found = _json.find("functionCall");
  if (found == _json.end() || !found->is_object()) return std::nullopt;
  FunctionCall call;
  // A missing name gives "", non-object args leave the empty object, and id is set only when it is
  // a string.
  call.name = found->value("name", "");
  if (const auto args = found->find("args"); args != found->end() && args->is_object()) call.args = *args;
  if (const auto id = found->find("id"); id != found->end() && id->is_string()) call.id = id->get<std::string>();
  return call;
}

bool Part::isFunctionResponse() const {
  return _json.contains("functionResponse");
}

}  // namespace zovra::genai
