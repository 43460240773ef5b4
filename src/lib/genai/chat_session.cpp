/*
 * Runs a conversation with one model. sendMessage waits for its turn in the send queue, pairs
 * function responses with the model's last calls, and sends the history plus the message. Only
 * when the reply has parts are both appended to the history. requestSize measures the same request
 * without sending it, and truncateHistory and replaceTurn let the owner edit the history between
 * sends.
 */
#include "genai/chat_session.h"

#include <optional>

#include "genai/generative_ai_error.h"

namespace zovra::genai {

ChatSession::ChatSession(Key, GenerativeModel model, std::vector<Content> history)
    : _model(std::move(model)), _history(std::move(history)) {}

QCoro::Task<GenerateContentResponse> ChatSession::sendMessage(Content message) {
  // Holding a shared pointer keeps the session alive across the suspensions below, even if the
  // caller lets go of it.
  const auto self = shared_from_this();
  const auto turn = co_await _sends.nextTurn();
  // Pairing and the history copy happen after the turn arrives, so they see the turns added by
  // earlier sends.
  Content sent = pairedWithCalls(message);
  // A copy is sent, so a failed or empty reply leaves _history as it was.
  std::vector<Content> contents = _history;
  contents.push_back(sent);
  auto response = co_await _model.generateContent(std::move(contents));
  // A model turn without parts would make the service refuse every later send of this chat.
  if (response.content().parts().empty()) {
    // The finish reason reads "none" when the response has none.
    throw GenerativeAiError(0, "EMPTY_REPLY",
                            "The model's reply has no content (finish reason " +
                                response.finishReason().value_or("none") + "); the message was not added to the chat.");
  }
  _history.push_back(std::move(sent));
  _history.push_back(response.content());
  co_return response;
}

std::size_t ChatSession::requestSize(const Content& message) const {
  std::vector<const Content*> contents;
  contents.reserve(_history.size() + 1);
  for (const auto& turn : _history) contents.push_back(&turn);
  // Pairing only adds ids to responses; it needs a copy only when there are calls to answer.
  std::optional<Content> paired;
  // The same condition as the early return in pairedWithCalls; otherwise the message is measured
  // as it is, without a copy.
  if (!_history.empty() && _history.back().role() == "model") paired = pairedWithCalls(message);
  contents.push_back(paired ? &*paired : &message);
  return _model.requestSize(contents);
}

void ChatSession::truncateHistory(std::size_t length) {
  // A length at or above the current size changes nothing.
  if (length < _history.size()) _history.erase(_history.begin() + static_cast<std::ptrdiff_t>(length), _history.end());
}

void ChatSession::replaceTurn(std::size_t index, Content content) {
  // at() throws std::out_of_range for an index past the end.
  _history.at(index) = std::move(content);
}

std::string ChatSession::toString() const {
  return "ChatSession(model: " + _model.modelName() + ", " + std::to_string(_history.size()) + " messages)";
}

Content ChatSession::pairedWithCalls(const Content& message) const {
  if (_history.empty() || _history.back().role() != "model") return message;
  std::vector<FunctionCall> open;
  for (const auto& part : _history.back().parts()) {
    // Only calls with an id can be answered; calls without one are never matched.
    if (auto call = part.functionCall(); call && call->id) open.push_back(std::move(*call));
  }
  if (open.empty()) return message;
  Json json = message.toJson();
  // A message without parts is returned unchanged.
  if (!json.contains("parts")) return message;
  for (auto& part : json["parts"]) {
    auto response = part.find("functionResponse");
    // Responses that already have an id, or that are not objects, are kept as they are.
    if (response == part.end() || !response->is_object() || response->contains("id")) continue;
    const auto name = response->value("name", "");
    for (auto call = open.begin(); call != open.end(); ++call) {
      // Matching is by name and in order: with calls A#1 and A#2, and two responses named A, the
      // first response gets id 1 and the second id 2, because each matched call is erased.
      if (call->name != name) continue;
      (*response)["id"] = *call->id;
      open.erase(call);
      break;
    }
  }
  // fromJson checks the shape again after the edit.
  return Content::fromJson(std::move(json));
}

}  // namespace zovra::genai
