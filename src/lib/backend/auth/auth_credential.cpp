/*
 * Builds provider credentials and renders them for the sign-in request. The constructor throws for
 * a credential with no provider or with neither token, so every credential holds a provider and at
 * least one token; the factories set the sign-in method. Tokens are percent-encoded in the body,
 * and redact strips them.
 */
#include "backend/auth/auth_credential.h"

#include <QByteArray>

#include "backend/core/backend_error.h"
#include "redaction/redaction.h"

namespace zovra::backend {
namespace {

std::string encoded(const std::string& text) {
  return QByteArray::fromStdString(text).toPercentEncoding().toStdString();
}

}  // namespace

AuthCredential::AuthCredential(std::string providerId, std::string signInMethod, std::string idToken,
                               std::string accessToken)
    : _providerId(std::move(providerId)),
      _signInMethod(std::move(signInMethod)),
      _idToken(std::move(idToken)),
      _accessToken(std::move(accessToken)) {
  if (_providerId.empty()) throw AuthError(ErrorCode::InvalidArgument, "INVALID_PROVIDER_ID", "The credential names no provider");
  if (_idToken.empty() && _accessToken.empty()) {
    throw AuthError(ErrorCode::InvalidArgument, "INVALID_CREDENTIAL",
                    "The " + _providerId + " credential holds neither an ID token nor an access token");
  }
}

AuthCredential AuthCredential::google(std::string accessToken, std::string idToken) {
  return AuthCredential("google.com", "google.com", std::move(idToken), std::move(accessToken));
}

AuthCredential AuthCredential::oauth(std::string providerId, std::string idToken,
                                     std::optional<std::string> accessToken) {
  // Checked here too, since the constructor accepts an empty ID token when an access token is
  // given.
  if (idToken.empty()) {
    throw AuthError(ErrorCode::InvalidArgument, "INVALID_CREDENTIAL", "An OAuth credential needs an ID token");
  }
  return AuthCredential(std::move(providerId), "oauth", std::move(idToken), accessToken.value_or(std::string()));
}

std::string AuthCredential::postBody() const {
  std::string body;
  // Each present token ends with '&' and providerId always closes the body: only an ID token "a b"
  // gives "id_token=a%20b&providerId=" followed by the encoded provider.
  if (!_idToken.empty()) body += "id_token=" + encoded(_idToken) + "&";
  if (!_accessToken.empty()) body += "access_token=" + encoded(_accessToken) + "&";
  return body + "providerId=" + encoded(_providerId);
}

std::string AuthCredential::redact(std::string text) const {
  // Both forms, since text may quote a token raw or as sent in the body.
  return redaction::redacted(text, {_idToken, _accessToken, encoded(_idToken), encoded(_accessToken)});
}

}  // namespace zovra::backend
