#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "genai/content.h"
#include "genai/generate_content_options.h"
#include "genai/generate_content_response.h"
#include "genai/json.h"
#include "genai/tool.h"

namespace zovra::genai {

class ChatSession;
class GenerativeAi;

// A hosted model as the application configured it: where it runs, which model, the system
// instruction and the tools it is offered. Cheap to copy; requests go through the service
// it came from. The model name is checked when a request is made, not here.
class GenerativeModel {
 public:
  GenerativeModel(std::shared_ptr<GenerativeAi> service, std::string location, std::string modelName,
                  std::optional<std::string> systemInstruction, std::vector<Tool> tools);

  const std::string& location() const { return _location; }
  const std::string& modelName() const { return _modelName; }
  const std::optional<std::string>& systemInstruction() const { return _systemInstruction; }
  const std::vector<Tool>& tools() const { return _tools; }

  // One request: the model's system instruction with `contents`, and the model's tools unless
  // `options` brings its own.
  QCoro::Task<GenerateContentResponse> generateContent(std::vector<Content> contents,
                                                       GenerateContentOptions options = {}) const;

  // A conversation that starts from `history` and sends each message with all that came before.
  std::shared_ptr<ChatSession> startChat(std::vector<Content> history = {}) const;

  // The size in bytes of the body of generateContent(contents, options), counted without
  // building it.
  std::size_t requestSize(const std::vector<const Content*>& contents, const GenerateContentOptions& options = {}) const;

 private:
  Json requestBody(const std::vector<Content>& contents, const GenerateContentOptions& options) const;

  std::shared_ptr<GenerativeAi> _service;
  std::string _location;
  std::string _modelName;
  std::optional<std::string> _systemInstruction;
  std::vector<Tool> _tools;
};

}  // namespace zovra::genai
