#pragma once

#include <optional>
#include <string>
#include <vector>

#include "genai/content.h"
#include "genai/function_call.h"
#include "genai/json.h"

namespace zovra::genai {

// The model's reply to one request, read from its first candidate.
class GenerateContentResponse {
 public:
  // Throws GenerativeAiError when the service blocked the prompt or gave no candidate.
  static GenerateContentResponse fromJson(Json json);

  // The candidate's turn exactly as received (role "model" filled in when the service left it out).
  const Content& content() const { return _content; }
  std::optional<std::string> finishReason() const;

  // The text parts that are not thoughts, joined; none when there are none.
  std::optional<std::string> text() const;
  // The function calls in the order the model made them.
  std::vector<FunctionCall> functionCalls() const;

  const Json& toJson() const { return _json; }

 private:
  GenerateContentResponse(Json json, Content content) : _json(std::move(json)), _content(std::move(content)) {}

  Json _json;
  Content _content;
};

}  // namespace zovra::genai
