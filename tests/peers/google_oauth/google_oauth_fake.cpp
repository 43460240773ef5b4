/*
 * Serves local copies of the two OAuth endpoints: handleRequest sends GET on the authorization
 * path to authorize and POST on the token path to exchange. authorize checks the query with
 * acceptable and redirects through redirectFor, which mints a numbered code and stores a Grant
 * under it in _grants, holding the redirect address, the PKCE challenge and the tokens. grantFor
 * later looks that code up, erases it and checks client, secret, redirect and verifier. Every
 * authorization query and token form is recorded before it is answered, and the one-shot _decline
 * flag turns the next redirect into access_denied.
 */
#include "peers/google_oauth/google_oauth_fake.h"

#include <stdexcept>

#include <QCryptographicHash>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QUrlQuery>

namespace zovra::peers {

namespace {

using StatusCode = QHttpServerResponder::StatusCode;

// A missing parameter reads as the empty string, so an absent required parameter fails the same
// checks as an empty one.
std::string valueOf(const GoogleOAuthFake::Parameters& parameters, const std::string& name) {
  const auto found = parameters.find(name);
  return found == parameters.end() ? std::string() : found->second;
}

// The PKCE S256 transform: SHA-256 of the verifier, then base64url without padding, which is the
// form a client sends as code_challenge; grantFor compares its result with the challenge stored
// with the code.
std::string s256(const std::string& verifier) {
  return QCryptographicHash::hash(QByteArray::fromStdString(verifier), QCryptographicHash::Sha256)
      .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)
      .toStdString();
}

void replyJson(QHttpServerResponder& responder, const QJsonObject& body, StatusCode status) {
  responder.write(QJsonDocument(body), status);
}

// Refusals take the OAuth JSON error shape, an error code plus error_description.
void replyError(QHttpServerResponder& responder, const std::string& error, StatusCode status) {
  replyJson(responder, {{"error", QString::fromStdString(error)}, {"error_description", "Refused by the fake."}},
            status);
}

}  // namespace

GoogleOAuthFake::GoogleOAuthFake(std::string clientId, std::string clientSecret, Tokens tokens)
    : _clientId(std::move(clientId)), _clientSecret(std::move(clientSecret)), _tokens(std::move(tokens)) {
  // Port 0 lets the system choose a free port; listen gives 0 on failure, so construction throws
  // instead of leaving endpoints that point nowhere.
  _port = listen(QHostAddress::LocalHost, 0);
  if (_port == 0) throw std::runtime_error("the Google OAuth fake cannot listen on 127.0.0.1");
}

std::string GoogleOAuthFake::authorizationEndpoint() const {
  return "http://127.0.0.1:" + std::to_string(_port) + "/o/oauth2/v2/auth";
}

std::string GoogleOAuthFake::tokenEndpoint() const { return "http://127.0.0.1:" + std::to_string(_port) + "/token"; }

bool GoogleOAuthFake::repeated(const QHttpServerRequest& request, QTcpSocket* socket) {
  // Qt 6.4's server now and then hands the same request over twice, when its connection reports
  // readable again without new bytes. A client never repeats a request word for word on one
  // connection here, so a repeat is that and gets no second answer.
  const QByteArray signature =
      request.url().toEncoded() + ' ' + QByteArray::number(int(request.method())) + ' ' + request.body();
  // The signature lives as a dynamic property on the socket, so the check is per connection and
  // compares only with that connection's last request.
  if (socket->property("lastRequest").toByteArray() == signature) return true;
  socket->setProperty("lastRequest", signature);
  return false;
}

bool GoogleOAuthFake::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
  if (repeated(request, socket)) return true;

  const QString path = request.url().path();
  if (path == "/o/oauth2/v2/auth" && request.method() == QHttpServerRequest::Method::Get) {
    const Parameters query = parametersOf(QUrlQuery(request.url()));
    // Recorded before any check, so refused queries also appear in authorizationRequests.
    _authorizations.push_back(query);
    authorize(query, request, socket);
    return true;
  }
  if (path == "/token" && request.method() == QHttpServerRequest::Method::Post) {
    exchange(request, socket);
    return true;
  }
  // Any other path or method falls through to missingHandler, which answers 404.
  return false;
}

void GoogleOAuthFake::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
  QHttpServerResponder responder = makeResponder(request, socket);
  responder.write(StatusCode::NotFound);
}

GoogleOAuthFake::Parameters GoogleOAuthFake::parametersOf(const QUrlQuery& query) {
  Parameters parameters;
  // Repeated names keep the last value, since later items overwrite earlier ones in the map.
  for (const auto& [name, value] : query.queryItems(QUrl::FullyDecoded))
    parameters[name.toStdString()] = value.toStdString();
  return parameters;
}

bool GoogleOAuthFake::acceptable(const Parameters& query) const {
  // Only the S256 method is accepted; a request with the plain method or without a challenge gets
  // the 400 page instead of a redirect.
  return valueOf(query, "client_id") == _clientId && valueOf(query, "response_type") == "code" &&
         !valueOf(query, "redirect_uri").empty() && valueOf(query, "code_challenge_method") == "S256" &&
         !valueOf(query, "code_challenge").empty();
}

QUrl GoogleOAuthFake::redirectFor(const Parameters& query, const std::optional<Tokens>& tokens) {
  const std::string redirectUri = valueOf(query, "redirect_uri");
  QUrlQuery back;
  if (!tokens) {
    back.addQueryItem("error", "access_denied");
  } else {
    // Codes count from 1 for each fake, so the first grant is 4/fake-code-1 and no code repeats
    // within one instance.
    const std::string code = "4/fake-code-" + std::to_string(++_issued);
    _grants[code] = {_clientId, redirectUri, valueOf(query, "code_challenge"), *tokens};
    back.addQueryItem("code", QString::fromStdString(code));
    back.addQueryItem("scope", QString::fromStdString(valueOf(query, "scope")));
  }
  // state is echoed on both the consent and the denial path.
  back.addQueryItem("state", QString::fromStdString(valueOf(query, "state")));
  // Extras are appended after state, so a parameter that already appears is sent twice.
  for (const auto& [name, value] : _redirectExtras)
    back.addQueryItem(QString::fromStdString(name), QString::fromStdString(value));
  QUrl location(QString::fromStdString(redirectUri));
  location.setQuery(back);
  return location;
}

void GoogleOAuthFake::authorize(const Parameters& query, const QHttpServerRequest& request, QTcpSocket* socket) {
  QHttpServerResponder responder = makeResponder(request, socket);
  if (!acceptable(query)) {
    responder.write("Error 400: invalid_request", "text/html", StatusCode::BadRequest);
    return;
  }
  // _decline is cleared only on an acceptable request, so a refused query leaves it set for the
  // next authorization.
  const std::optional<Tokens> consented = _decline ? std::nullopt : std::optional<Tokens>(_tokens);
  _decline = false;
  responder.write(QByteArray(), {{"Location", redirectFor(query, consented).toEncoded()}}, StatusCode::Found);
}

void GoogleOAuthFake::exchange(const QHttpServerRequest& request, QTcpSocket* socket) {
  // Form bodies encode spaces as '+', which QUrlQuery leaves as is, so they become spaces first; a
  // real plus arrives as %2B and survives decoding.
  const Parameters form = parametersOf(QUrlQuery(QString::fromUtf8(request.body()).replace('+', ' ')));
  _tokenRequests.push_back(form);
  QHttpServerResponder responder = makeResponder(request, socket);
  const std::variant<Grant, std::string> grant = grantFor(form);
  if (const auto* refusal = std::get_if<std::string>(&grant)) {
    // A wrong client id or secret gets 401; every other refusal gets 400.
    replyError(responder, *refusal, *refusal == "invalid_client" ? StatusCode::Unauthorized : StatusCode::BadRequest);
    return;
  }
  const Tokens& issued = std::get<Grant>(grant).tokens;
  QJsonObject reply{
      {"expires_in", 3599},
      {"scope",
       "openid https://www.googleapis.com/auth/userinfo.email https://www.googleapis.com/auth/userinfo.profile"},
      {"token_type", "Bearer"}};
  // An empty token is left out, so with refreshToken empty the reply carries only access_token and
  // id_token.
  const std::initializer_list<std::pair<const char*, std::string>> tokens{
      {"access_token", issued.accessToken}, {"refresh_token", issued.refreshToken}, {"id_token", issued.idToken}};
  for (const auto& [name, token] : tokens)
    if (!token.empty()) reply.insert(name, QString::fromStdString(token));
  replyJson(responder, reply, StatusCode::Ok);
}

std::variant<GoogleOAuthFake::Grant, std::string> GoogleOAuthFake::grantFor(const Parameters& form) {
  if (valueOf(form, "grant_type") != "authorization_code") return std::string("unsupported_grant_type");
  // The client is checked before the code is looked up, so a request from a wrong client never
  // uses up a code.
  if (valueOf(form, "client_id") != _clientId || valueOf(form, "client_secret") != _clientSecret)
    return std::string("invalid_client");
  const auto grant = _grants.find(valueOf(form, "code"));
  if (grant == _grants.end()) return std::string("invalid_grant");
  const Grant issued = grant->second;
  _grants.erase(grant);  // a code is good for one exchange
  // The code is already erased here, so a request with the right code but a wrong redirect or
  // verifier spends it, and a retry gets invalid_grant.
  if (valueOf(form, "redirect_uri") != issued.redirectUri) return std::string("redirect_uri_mismatch");
  if (s256(valueOf(form, "code_verifier")) != issued.codeChallenge) return std::string("invalid_grant");
  return issued;
}

}  // namespace zovra::peers
