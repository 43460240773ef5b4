/*
 * Masks every occurrence of each non-empty secret with a fixed mark, one secret after another.
 */
#include "backend/core/redaction.h"

namespace zovra::backend {

std::string redacted(std::string text, std::initializer_list<std::string_view> secrets) {
  static constexpr std::string_view kMark = "[redacted]";
  for (const std::string_view secret : secrets) {
    if (secret.empty()) continue;
    // The search resumes past the inserted mark, so the mark is never rescanned.
    for (auto at = text.find(secret); at != std::string::npos; at = text.find(secret, at + kMark.size())) {
      text.replace(at, secret.size(), kMark);
    }
  }
  return text;
}

}  // namespace zovra::backend
