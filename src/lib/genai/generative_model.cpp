/*
 * Builds generateContent request bodies from a model's settings and the caller's turns and hands
 * them to the shared service. requestBody is the one place the body is shaped; generateContent
 * sends it and requestSize measures it piece by piece from that same function, so both agree on
 * its layout. Chats start from a copy of this model.
 */
#include "genai/generative_model.h"

#include "genai/chat_session.h"
#include "genai/generative_ai.h"
#include "genai/wire_size.h"

namespace zovra::genai {

GenerativeModel::GenerativeModel(std::shared_ptr<GenerativeAi> service, std::string location, std::string modelName,
                                 std::optional<std::string> systemInstruction, std::vector<Tool> tools)
    : _service(std::move(service)),
      _location(std::move(location)),
      _modelName(std::move(modelName)),
      _systemInstruction(std::move(systemInstruction)),
      _tools(std::move(tools)) {}

QCoro::Task<GenerateContentResponse> GenerativeModel::generateContent(std::vector<Content> contents,
                                                                      GenerateContentOptions options) const {
  return _service->generateContent(_location, _modelName, requestBody(contents, options));
}

std::shared_ptr<ChatSession> GenerativeModel::startChat(std::vector<Content> history) const {
  return std::make_shared<ChatSession>(ChatSession::Key{}, *this, std::move(history));
}

std::size_t GenerativeModel::requestSize(const std::vector<const Content*>& contents,
                                         const GenerateContentOptions& options) const {
  // The body with an empty "contents" array, then each turn and the commas between them.
  std::size_t size = wireSize(requestBody({}, options));
  for (const Content* content : contents) size += wireSize(content->toJson());
  // n turns need n - 1 commas between them: three turns add two bytes.
  if (!contents.empty()) size += contents.size() - 1;
  return size;
}

Json GenerativeModel::requestBody(const std::vector<Content>& contents, const GenerateContentOptions& options) const {
  Json body = Json::object();
  // The instruction travels as a system-role Content with a single text part.
  if (_systemInstruction) body["systemInstruction"] = Content("system", {Part::text(*_systemInstruction)}).toJson();
  Json wireContents = Json::array();
  for (const auto& content : contents) wireContents.push_back(content.toJson());
  body["contents"] = std::move(wireContents);
  // Tools in options replace the model's even when the given list is empty, and an empty list
  // leaves out the tools key.
  const auto& tools = options.tools ? *options.tools : _tools;
  if (!tools.empty()) {
    Json wireTools = Json::array();
    for (const auto& tool : tools) wireTools.push_back(tool.toJson());
    body["tools"] = std::move(wireTools);
  }
  if (options.toolConfig) body["toolConfig"] = options.toolConfig->toJson();
  if (options.generationConfig) {
    Json generation = options.generationConfig->toJson();
    // A config with nothing set serializes to {} and is left out, so the service keeps its
    // defaults.
    if (!generation.empty()) body["generationConfig"] = std::move(generation);
  }
  return body;
}

}  // namespace zovra::genai
