/*
 * Checks AuthCredential's form bodies and redaction. It also checks authErrorFrom, which turns an
 * HTTP refusal into an AuthError with an ErrorCode, a service code and a message, passing the text
 * through a redacting function.
 */
#include <gtest/gtest.h>

#include "backend/auth/auth_credential.h"
#include "backend/auth/identity_toolkit.h"
#include "backend/core/backend_error.h"

// What the sign-in service is sent and how its refusals are read.
namespace zovra::backend {
namespace {

TEST(AuthCredential, PostBodiesCarryTheTokensEncodedAndOnlyThose) {
  // google takes the access token first and the ID token second; '+' and '/' become %2B and %2F,
  // and the fields come in the order id_token, access_token, providerId.
  EXPECT_EQ(AuthCredential::google("ya29.a+b/c", "eyJ.x").postBody(),
            "id_token=eyJ.x&access_token=ya29.a%2Bb%2Fc&providerId=google.com");
  // With no access token the field is left out entirely.
  EXPECT_EQ(AuthCredential::oauth("apple.com", "eyJ.a").postBody(), "id_token=eyJ.a&providerId=apple.com");
  EXPECT_EQ(AuthCredential::oauth("apple.com", "eyJ.a", "tok&x").postBody(),
            "id_token=eyJ.a&access_token=tok%26x&providerId=apple.com");
  const AuthCredential apple = AuthCredential::oauth("apple.com", "eyJ.a");
  EXPECT_EQ(apple.providerId(), "apple.com");
  EXPECT_EQ(apple.signInMethod(), "oauth");
  // redact swaps the credential's ID token for [redacted] wherever it appears in the text.
  EXPECT_EQ(apple.redact("bad id_token: eyJ.a"), "bad id_token: [redacted]");

  // An empty ID token is refused when the credential is made.
  EXPECT_THROW(AuthCredential::oauth("apple.com", ""), AuthError);
  EXPECT_THROW(AuthCredential::google("", ""), AuthError);
}

TEST(AuthCredential, RefusalsAreReadIntoCodeAndMessage) {
  struct Case {
    int status;
    QByteArray body;
    ErrorCode code;
    std::string serviceCode;
    std::string message;
  };
  // A message shaped "CODE : detail" splits at " : " into service code and detail, one without the
  // separator serves as both, and a body that is not JSON falls back to HTTP_ plus the status; the
  // status picks the ErrorCode: 400 InvalidArgument, 403 PermissionDenied, 503 Unavailable.
  const std::vector<Case> cases{
      {400, R"({"error":{"code":400,"message":"INVALID_IDP_RESPONSE : Unable to parse id_token: eyJ.a","status":"INVALID_ARGUMENT"}})",
       ErrorCode::InvalidArgument, "INVALID_IDP_RESPONSE", "Unable to parse id_token: [redacted]"},
      {400, R"({"error":{"code":400,"message":"INVALID_REFRESH_TOKEN"}})", ErrorCode::InvalidArgument,
       "INVALID_REFRESH_TOKEN", "INVALID_REFRESH_TOKEN"},
      {403, R"({"error":{"code":403,"message":"USER_DISABLED : The user account has been disabled.","status":"PERMISSION_DENIED"}})",
       ErrorCode::PermissionDenied, "USER_DISABLED", "The user account has been disabled."},
      {503, "<html>busy</html>", ErrorCode::Unavailable, "HTTP_503", "HTTP_503"},
  };
  const AuthCredential credential = AuthCredential::oauth("apple.com", "eyJ.a");
  for (const Case& c : cases) {
    const AuthError error = authErrorFrom(HttpResponse{c.status, c.body, {}},
                                          [&](std::string text) { return credential.redact(std::move(text)); });
    EXPECT_EQ(error.code(), c.code) << c.body.constData();
    EXPECT_EQ(error.serviceCode(), c.serviceCode);
    EXPECT_EQ(error.message(), c.message);
    // The token must not survive anywhere in what(), only its redacted form.
    EXPECT_EQ(std::string(error.what()).find("eyJ.a"), std::string::npos);
  }
  // Status 0 with a network error text, here a refused connection, maps to Unavailable.
  const AuthError offline = authErrorFrom(HttpResponse{0, {}, QStringLiteral("ConnectionRefusedError")});
  EXPECT_EQ(offline.code(), ErrorCode::Unavailable);
  EXPECT_EQ(offline.codeName(), "network-request-failed");
}

}  // namespace
}  // namespace zovra::backend
