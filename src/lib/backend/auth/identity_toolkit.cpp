/*
 * Turns the answers of the sign-in and token REST services into users, token grants and
 * AuthErrors. Each call builds its request with request(), sends it through exchange(), and on a
 * non-2xx status throws authErrorFrom. That error carries a redactor that strips out what the call
 * sent in secret. A successful answer is read with optionalText, requiredText and lifetime, which
 * throw an Internal INVALID_RESPONSE AuthError when a required field is absent or unusable.
 */
#include "backend/auth/identity_toolkit.h"

#include <QJsonDocument>
#include <QUrl>
#include <QUrlQuery>

#include "backend/core/json_value.h"
#include "redaction/redaction.h"

namespace zovra::backend {
namespace {

// The address the provider's assertion is said to come back to; the service only requires
// a well-formed one for assertions that carry their tokens in the body.
constexpr const char* kRequestUri = "http://localhost";

// A field counts as absent when it is missing, is not a string, or is an empty string, so callers
// never receive an empty value.
std::optional<std::string> optionalText(const QJsonObject& json, const char* key) {
  const QJsonValue value = json.value(QLatin1String(key));
  if (!value.isString() || value.toString().isEmpty()) return std::nullopt;
  return value.toString().toStdString();
}

std::string requiredText(const QJsonObject& json, const char* key) {
  auto text = optionalText(json, key);
  if (!text) {
    throw AuthError(ErrorCode::Internal, "INVALID_RESPONSE",
                    std::string("The sign-in service's answer lacks \"") + key + "\"");
  }
  return *text;
}

// The lifetime is read as decimal text, so "3600" gives 3600 seconds; a missing, non-numeric, zero
// or negative value throws rather than yielding a grant that is already expired.
std::chrono::seconds lifetime(const QJsonObject& json, const char* key) {
  bool ok = false;
  const long long seconds = json.value(QLatin1String(key)).toString().toLongLong(&ok);
  if (!ok || seconds <= 0) {
    throw AuthError(ErrorCode::Internal, "INVALID_RESPONSE",
                    std::string("The sign-in service's answer has no valid \"") + key + "\"");
  }
  return std::chrono::seconds(seconds);
}

// The service's status is matched against each canonical name from 1 to 16 after lower-casing and
// hyphenating, so "PERMISSION_DENIED" becomes "permission-denied", which is PermissionDenied; an
// empty or unmatched status falls back to the HTTP status.
ErrorCode codeFromStatusName(const QString& status, int httpStatus) {
  const std::string wanted = status.toLower().replace(u'_', u'-').toStdString();
  for (int code = 1; code <= 16; ++code) {
    if (errorCodeName(static_cast<ErrorCode>(code)) == wanted) return static_cast<ErrorCode>(code);
  }
  return errorCodeFromHttpStatus(httpStatus);
}

}  // namespace

AuthError authErrorFrom(const HttpResponse& response, const std::function<std::string(std::string)>& redact) {
  // With no HTTP answer at all (status 0) the error is Unavailable, and only the transport error's
  // kind is quoted.
  if (!response.answered()) {
    return AuthError(ErrorCode::Unavailable, "NETWORK_REQUEST_FAILED",
                     "The sign-in service could not be reached (" + response.transportError.toStdString() + ")");
  }
  const QJsonObject error = response.json().value(QLatin1String("error")).toObject();
  // The message reads "CODE" or "CODE : explanation".
  const QString message = error.value(QLatin1String("message")).toString();
  // For "INVALID_IDP_RESPONSE : bad token" the code is "INVALID_IDP_RESPONSE" and the explanation
  // starts three characters past the separator, at "bad token"; without a separator the whole
  // message is the code.
  const qsizetype separator = message.indexOf(QLatin1String(" : "));
  QString serviceCode = (separator < 0 ? message : message.left(separator)).trimmed();
  QString explanation = separator < 0 ? QString() : message.mid(separator + 3).trimmed();
  // An answer with no usable message still gets a code: status 400 yields "HTTP_400", which then
  // also serves as the explanation.
  if (serviceCode.isEmpty()) serviceCode = QStringLiteral("HTTP_%1").arg(response.status);
  if (explanation.isEmpty()) explanation = serviceCode;
  // Both parts pass through the redactor when one is given, because the service may quote back
  // what it was sent.
  const auto clean = [&redact](const QString& text) { return redact ? redact(text.toStdString()) : text.toStdString(); };
  return AuthError(codeFromStatusName(error.value(QLatin1String("status")).toString(), response.status),
                   clean(serviceCode), clean(explanation));
}

IdentityToolkit::IdentityToolkit(AuthSettings settings) : _settings(std::move(settings)) {}

// The address is the base, then "/" and the method, with the API key added as the "key" query
// item.
QNetworkRequest IdentityToolkit::request(const std::string& base, const char* method, const char* contentType) const {
  QUrl url(QString::fromStdString(base + "/" + method));
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("key"), QString::fromStdString(_settings.apiKey));
  url.setQuery(query);
  QNetworkRequest request(url);
  request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray(contentType));
  return request;
}

QCoro::Task<IdpSignIn> IdentityToolkit::signInWithIdp(AuthCredential credential) {
  QJsonObject body{{"requestUri", kRequestUri},
                   {"postBody", QString::fromStdString(credential.postBody())},
                   {"returnSecureToken", true},
                   {"returnIdpCredential", true}};
  const HttpResponse response =
      co_await exchange(_network, request(_settings.identityToolkitUrl, "accounts:signInWithIdp", "application/json"),
                        "POST", QJsonDocument(body).toJson(QJsonDocument::Compact));
  // The service's words pass through the credential's redact before they go into the thrown error.
  if (!response.ok()) throw authErrorFrom(response, [&credential](std::string text) { return credential.redact(std::move(text)); });
  const QJsonObject json = response.json();
  // An account that exists with another provider comes back without a session.
  if (!json.contains(QLatin1String("idToken"))) {
    // The reason is the answer's errorMessage when it has one, otherwise "NEED_CONFIRMATION", and
    // the kind is FailedPrecondition.
    const auto reason = optionalText(json, "errorMessage");
    throw AuthError(ErrorCode::FailedPrecondition, reason.value_or("NEED_CONFIRMATION"),
                    "The provider's account could not be signed in" + (reason ? ": " + *reason : std::string()));
  }

  IdpSignIn signIn;
  // Only uid is required; email, display name and photo stay unset when the answer omits them or
  // leaves them empty.
  signIn.result.user = User{requiredText(json, "localId"), optionalText(json, "email"),
                            optionalText(json, "displayName"), optionalText(json, "photoUrl")};
  AdditionalUserInfo info;
  // The answer's providerId takes precedence, and the credential's own provider is the fallback.
  info.providerId = optionalText(json, "providerId").value_or(credential.providerId());
  info.isNewUser = json.value(QLatin1String("isNewUser")).toBool(false);
  // rawUserInfo arrives as a JSON document encoded inside a string; if it does not parse to an
  // object, the profile is left empty instead of failing the sign-in.
  const QJsonDocument rawUserInfo = QJsonDocument::fromJson(json.value(QLatin1String("rawUserInfo")).toString().toUtf8());
  info.profile = mapFromJson(rawUserInfo.object());
  signIn.result.additionalUserInfo = std::move(info);
  // A missing token or a bad lifetime throws here, so no partial grant is ever returned.
  signIn.tokens = TokenGrant{requiredText(json, "idToken"), requiredText(json, "refreshToken"),
                             lifetime(json, "expiresIn")};
  co_return signIn;
}

QCoro::Task<TokenGrant> IdentityToolkit::refresh(std::string refreshToken) {
  // The token service takes a form body, and the refresh token is percent-encoded so that
  // characters such as '&' or '=' in it cannot break the form.
  const QByteArray form = "grant_type=refresh_token&refresh_token=" +
                         QByteArray::fromStdString(refreshToken).toPercentEncoding();
  const HttpResponse response = co_await exchange(
      _network, request(_settings.secureTokenUrl, "token", "application/x-www-form-urlencoded"), "POST", form);
  if (!response.ok()) {
    // The refresh token itself is masked in the error, since a rejected token may be quoted back
    // by the service.
    throw authErrorFrom(response, [&refreshToken](std::string text) {
      return redaction::redacted(text, {refreshToken});
    });
  }
  const QJsonObject json = response.json();
  // The token service names its fields in snake_case (id_token, expires_in), unlike the sign-in
  // service.
  co_return TokenGrant{requiredText(json, "id_token"), requiredText(json, "refresh_token"),
                       lifetime(json, "expires_in")};
}

}  // namespace zovra::backend
