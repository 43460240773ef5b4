#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace zovra::redaction {

// `text` with every occurrence of each secret replaced by "[redacted]", for service messages
// that may quote what they were sent (a rejected token, a key) before they reach an error or a
// log. The text is read once from left to right, so a secret that also occurs in the
// replacement is not found again; where secrets overlap, the one that starts first (the
// longer one at the same place) is replaced. Empty secrets are ignored.
std::string redacted(std::string_view text, std::initializer_list<std::string_view> secrets);

}  // namespace zovra::redaction
