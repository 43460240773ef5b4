#pragma once

#include <stdexcept>
#include <string>

namespace zovra::genai {

// A generative-AI request that did not give a usable reply. `code` is the service's (HTTP)
// code, 0 when the failure arose before or outside the service; `status` is the service's
// status name or one of ours ("NETWORK_ERROR", "BLOCKED", "NO_CANDIDATES", "EMPTY_REPLY",
// "MALFORMED_RESPONSE", "INVALID_MODEL_NAME", "INVALID_LOCATION", "INVALID_PROJECT").
class GenerativeAiError : public std::runtime_error {
 public:
  GenerativeAiError(int code, std::string status, std::string message);

  int code() const { return _code; }
  const std::string& status() const { return _status; }
  const std::string& message() const { return _message; }

 private:
  int _code;
  std::string _status;
  std::string _message;
};

}  // namespace zovra::genai
