#pragma once

#include <optional>
#include <string>

namespace zovra::backend {

// An identity provider's tokens, to be exchanged for a backend session. It never prints
// its tokens: only the provider and the sign-in method are readable.
class AuthCredential {
 public:
  // Google: either token may be empty, not both.
  static AuthCredential google(std::string accessToken, std::string idToken);
  // An OAuth provider such as "apple.com": its ID token and, when it gave one, an access token.
  static AuthCredential oauth(std::string providerId, std::string idToken,
                              std::optional<std::string> accessToken = std::nullopt);

  const std::string& providerId() const { return _providerId; }
  const std::string& signInMethod() const { return _signInMethod; }

  // The provider's assertion in the form the sign-in service takes ("id_token=...&providerId=...").
  std::string postBody() const;
  // `text` without this credential's tokens.
  std::string redact(std::string text) const;

 private:
  AuthCredential(std::string providerId, std::string signInMethod, std::string idToken, std::string accessToken);

  std::string _providerId;
  std::string _signInMethod;
  std::string _idToken;
  std::string _accessToken;
};

}  // namespace zovra::backend
