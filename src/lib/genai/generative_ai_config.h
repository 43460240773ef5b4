#pragma once

#include <chrono>
#include <string>

namespace zovra::genai {

// Where and as whom the generative-AI requests go; filled from the configuration file.
struct GenerativeAiConfig {
  std::string endpointBase;  // scheme and host, e.g. the service's https address
  std::string project;
  std::string apiKey;
  std::string appId;
  // How long one request may take in all before it fails.
  std::chrono::milliseconds requestTimeLimit = std::chrono::minutes(5);
};

}  // namespace zovra::genai
