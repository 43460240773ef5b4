#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "genai/content.h"
#include "genai/generate_content_response.h"
#include "genai/generative_model.h"
#include "genai/send_queue.h"

namespace zovra::genai {

// A conversation with one model. Each send carries the whole history and the new message;
// on success the message and the model's turn (exactly as received) join the history, on
// failure the history stays as it was. Sends run one at a time in the order they were made.
class ChatSession : public std::enable_shared_from_this<ChatSession> {
  struct Key {};
  friend class GenerativeModel;

 public:
  ChatSession(Key, GenerativeModel model, std::vector<Content> history);
  ChatSession(const ChatSession&) = delete;
  ChatSession& operator=(const ChatSession&) = delete;

  // Function responses without an id take the id of the matching call of the model's last
  // turn (same name, in order), so that each response answers its call.
  QCoro::Task<GenerateContentResponse> sendMessage(Content message);

  const std::vector<Content>& history() const { return _history; }

  // The size in bytes of the request that sending `message` now would make.
  std::size_t requestSize(const Content& message) const;

  // For the chat's owner, and only while none of its sends is under way: the owner keeps the
  // history valid for the service (a turn of calls answered in the next message) and small
  // enough to send.
  // Forgets every turn after the first `length`.
  void truncateHistory(std::size_t length);
  // Puts `content` in place of the turn at `index`.
  void replaceTurn(std::size_t index, Content content);
  const GenerativeModel& model() const { return _model; }
  std::string toString() const;

 private:
  Content pairedWithCalls(const Content& message) const;

  GenerativeModel _model;
  std::vector<Content> _history;
  SendQueue _sends;
};

}  // namespace zovra::genai
