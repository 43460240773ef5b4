#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace zovra::backend {

// `text` with every occurrence of each secret replaced, for service messages that may quote
// what they were sent (a rejected token, for instance) before they reach an error or a log.
std::string redacted(std::string text, std::initializer_list<std::string_view> secrets);

}  // namespace zovra::backend
