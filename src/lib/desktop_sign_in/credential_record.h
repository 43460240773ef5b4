#pragma once

#include <optional>
#include <string>

namespace zovra::desktop_sign_in {

// The tokens of a completed Google sign-in, kept as text in the credential store between runs.
struct CredentialRecord {
  std::string accessToken;
  std::string idToken;
  std::optional<std::string> refreshToken;

  bool operator==(const CredentialRecord&) const = default;

  std::string toJson() const;
  // None for text that is not a record with both tokens, so that a damaged entry is treated
  // as no entry rather than handed on.
  static std::optional<CredentialRecord> fromJson(const std::string& text);
};

}  // namespace zovra::desktop_sign_in
