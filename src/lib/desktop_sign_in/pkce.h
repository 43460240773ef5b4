#pragma once

#include <string>

namespace zovra::desktop_sign_in {

// The S256 code challenge of a PKCE code verifier: unpadded base64url of its SHA-256.
std::string codeChallengeFor(const std::string& verifier);

}  // namespace zovra::desktop_sign_in
