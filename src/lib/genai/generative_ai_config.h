#pragma once

#include <string>

namespace zovra::genai {

// Where and as whom the generative-AI requests go; filled from the configuration file.
struct GenerativeAiConfig {
  std::string endpointBase;  // scheme and host, e.g. the service's https address
  std::string project;
  std::string apiKey;
  std::string appId;
};

}  // namespace zovra::genai
