/*
 * Builds the exception text from code, status and message, leaving out a zero code and an empty
 * status: 404, "NOT_FOUND", "x" gives "Generative AI request failed: 404 NOT_FOUND: x".
 */
#include "genai/generative_ai_error.h"

namespace zovra::genai {

namespace {

std::string describe(int code, const std::string& status, const std::string& message) {
  std::string text = "Generative AI request failed: ";
  if (code != 0) text += std::to_string(code) + " ";
  if (!status.empty()) text += status + ": ";
  return text + message;
}

}  // namespace

GenerativeAiError::GenerativeAiError(int code, std::string status, std::string message)
    : std::runtime_error(describe(code, status, message)),
      _code(code),
      _status(std::move(status)),
      _message(std::move(message)) {}

}  // namespace zovra::genai
