/*
 * Turns the service's JSON reply into a response and reads text, calls and the finish reason from
 * it. fromJson rejects, in this order, a non-object reply, a blocked prompt and a missing or empty
 * candidate list, and only then builds the first candidate's Content. Each of these failures
 * surfaces as GenerativeAiError. The whole reply is kept beside that Content, so later accessors
 * can rely on a non-empty candidates array.
 */
#include "genai/generate_content_response.h"

#include <stdexcept>

#include "genai/generative_ai_error.h"

namespace zovra::genai {

namespace {

// Does nothing unless promptFeedback is an object with a string blockReason; a string
// blockReasonMessage is appended after a colon, otherwise the message ends with a period.
void throwIfBlocked(const Json& json) {
  const auto feedback = json.find("promptFeedback");
  if (feedback == json.end() || !feedback->is_object()) return;
  const auto reason = feedback->find("blockReason");
  if (reason == feedback->end() || !reason->is_string()) return;
  std::string message = "The service blocked the prompt (" + reason->get<std::string>() + ")";
  const auto detail = feedback->find("blockReasonMessage");
  message += detail != feedback->end() && detail->is_string() ? ": " + detail->get<std::string>() : ".";
  throw GenerativeAiError(0, "BLOCKED", message);
}

Content candidateContent(const Json& candidate) {
  // A candidate that is not an object, or has no content, reads as an empty object, which the next
  // lines fill into a model turn with no parts.
  Json content = candidate.is_object() ? candidate.value("content", Json::object()) : Json::object();
  if (!content.is_object()) throw std::invalid_argument("the candidate's content is not an object");
  if (!content.contains("role")) content["role"] = "model";
  if (!content.contains("parts")) content["parts"] = Json::array();
  return Content::fromJson(std::move(content));
}

}  // namespace

GenerateContentResponse GenerateContentResponse::fromJson(Json json) {
  if (!json.is_object()) throw GenerativeAiError(0, "MALFORMED_RESPONSE", "The reply is not a JSON object.");
  throwIfBlocked(json);
  const auto candidates = json.find("candidates");
  if (candidates == json.end() || !candidates->is_array() || candidates->empty())
    throw GenerativeAiError(0, "NO_CANDIDATES", "The model gave no reply candidate.");
  try {
    Content content = candidateContent(candidates->front());
    return GenerateContentResponse(std::move(json), std::move(content));
  } catch (const std::invalid_argument& error) {
    throw GenerativeAiError(0, "MALFORMED_RESPONSE", std::string("The reply cannot be read: ") + error.what() + ".");
  }
}

std::optional<std::string> GenerateContentResponse::finishReason() const {
  // Safe to index: fromJson only builds a response once candidates is a non-empty array.
  const auto& candidate = _json.at("candidates").front();
  if (!candidate.is_object()) return std::nullopt;
  const auto found = candidate.find("finishReason");
  if (found == candidate.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

std::optional<std::string> GenerateContentResponse::text() const {
  std::optional<std::string> joined;
  for (const auto& part : _content.parts()) {
    if (part.isThought()) continue;
    // Stays empty when no part has non-thought text; parts "Hi", a thought, " there" give "Hi
    // there".
    if (auto text = part.text()) joined = joined.value_or("") + *text;
  }
  return joined;
}

std::vector<FunctionCall> GenerateContentResponse::functionCalls() const {
  std::vector<FunctionCall> calls;
  for (const auto& part : _content.parts()) {
    if (auto call = part.functionCall()) calls.push_back(std::move(*call));
  }
  return calls;
}

}  // namespace zovra::genai
