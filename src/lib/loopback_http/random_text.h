#pragma once

#include <string>
#include <string_view>

namespace zovra::loopback_http {

// A fresh random text of URL-safe characters from the system's random source, fit for a PKCE
// code verifier or a sign-in's state value.
std::string randomUrlSafeText(int length);

// Whether a received value equals a secret, in a time that does not depend on where they differ.
bool matchesSecret(std::string_view received, std::string_view secret);

}  // namespace zovra::loopback_http
