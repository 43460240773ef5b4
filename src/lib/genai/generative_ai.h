#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>
#include <QNetworkAccessManager>

#include "genai/generate_content_response.h"
#include "genai/generative_ai_config.h"
#include "genai/generative_model.h"
#include "genai/json.h"
#include "genai/tool.h"

namespace zovra::genai {

// Gives the signed-in user's ID token, or none when nobody is signed in.
using IdTokenProvider = std::function<QCoro::Task<std::optional<std::string>>()>;

// The hosted generative-AI service: hands out models and carries their requests. Lives on the
// application's loop; models and chats keep it alive while they exist.
class GenerativeAi : public std::enable_shared_from_this<GenerativeAi> {
  struct Key {};

 public:
  static std::shared_ptr<GenerativeAi> create(GenerativeAiConfig config, IdTokenProvider idToken);
  GenerativeAi(Key, GenerativeAiConfig config, IdTokenProvider idToken);
  GenerativeAi(const GenerativeAi&) = delete;
  GenerativeAi& operator=(const GenerativeAi&) = delete;

  GenerativeModel generativeModel(std::string location, std::string modelName,
                                  std::optional<std::string> systemInstruction = std::nullopt,
                                  std::vector<Tool> tools = {});

  // Posts one generateContent request for `modelName` in `location`. Fails with
  // GenerativeAiError when a name cannot go into the address, the service answers with an
  // error, blocks the prompt or gives no candidate, or no answer has come within the
  // configured time limit (DEADLINE_EXCEEDED).
  QCoro::Task<GenerateContentResponse> generateContent(std::string location, std::string modelName, Json body);

 private:
  GenerativeAiConfig _config;
  IdTokenProvider _idToken;
  QNetworkAccessManager _network;
};

}  // namespace zovra::genai
