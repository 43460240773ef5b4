/*
 * Builds the result in one pass, searching for each secret again from the end of the last
 * replacement.
 */
#include "redaction/redaction.h"

namespace zovra::redaction {

std::string redacted(std::string_view text, std::initializer_list<std::string_view> secrets) {
  static constexpr std::string_view kMark = "[redacted]";
  std::string result;
  std::size_t at = 0;
  while (true) {
    std::size_t first = std::string_view::npos;
    std::size_t length = 0;
    for (const std::string_view secret : secrets) {
      if (secret.empty()) continue;
      const std::size_t found = text.find(secret, at);
      // npos is the largest size_t, so any found position beats it, and on a tie the longer secret
      // wins. Example: secrets "ab" and "abc" in "xabcx" give "x[redacted]x".
      if (found < first || (found == first && found != std::string_view::npos && secret.size() > length)) {
        first = found;
        length = secret.size();
      }
    }
    if (first == std::string_view::npos) break;
    result.append(text.substr(at, first - at)).append(kMark);
    at = first + length;
  }
  return result.append(text.substr(at));
}

}  // namespace zovra::redaction
