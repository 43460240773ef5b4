#pragma once

#include <chrono>
#include <functional>
#include <string>

#include <QNetworkAccessManager>
#include <QCoro/QCoroTask>

#include "backend/auth/auth_credential.h"
#include "backend/auth/auth_settings.h"
#include "backend/auth/user.h"
#include "backend/core/backend_error.h"
#include "backend/core/http_exchange.h"

namespace zovra::backend {

struct TokenGrant {
  std::string idToken;
  std::string refreshToken;
  std::chrono::seconds expiresIn{0};
};

struct IdpSignIn {
  SignInResult result;
  TokenGrant tokens;
};

// The sign-in and token services' REST calls. Failures arrive as AuthError carrying the
// service's code ("INVALID_IDP_RESPONSE", "INVALID_REFRESH_TOKEN", ...).
class IdentityToolkit {
 public:
  explicit IdentityToolkit(AuthSettings settings);

  QCoro::Task<IdpSignIn> signInWithIdp(AuthCredential credential);
  QCoro::Task<TokenGrant> refresh(std::string refreshToken);

 private:
  QNetworkRequest request(const std::string& base, const char* method, const char* contentType) const;

  AuthSettings _settings;
  QNetworkAccessManager _network;
};

// The error that a failed answer of the sign-in or token service stands for. `redact`
// removes what the request sent in secret from the service's words.
AuthError authErrorFrom(const HttpResponse& response, const std::function<std::string(std::string)>& redact = {});

}  // namespace zovra::backend
