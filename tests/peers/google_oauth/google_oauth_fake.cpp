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

GoogleOAuthFake::Parameters parametersOf(const QUrlQuery& query) {
  GoogleOAuthFake::Parameters parameters;
  for (const auto& [name, value] : query.queryItems(QUrl::FullyDecoded))
    parameters[name.toStdString()] = value.toStdString();
  return parameters;
}

std::string valueOf(const GoogleOAuthFake::Parameters& parameters, const std::string& name) {
  const auto found = parameters.find(name);
  return found == parameters.end() ? std::string() : found->second;
}

std::string s256(const std::string& verifier) {
  return QCryptographicHash::hash(QByteArray::fromStdString(verifier), QCryptographicHash::Sha256)
      .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)
      .toStdString();
}

void replyJson(QHttpServerResponder& responder, const QJsonObject& body, StatusCode status) {
  responder.write(QJsonDocument(body), status);
}

void replyError(QHttpServerResponder& responder, const std::string& error, StatusCode status) {
  replyJson(responder, {{"error", QString::fromStdString(error)}, {"error_description", "Refused by the fake."}},
            status);
}

}  // namespace

GoogleOAuthFake::GoogleOAuthFake(std::string clientId, std::string clientSecret, Tokens tokens)
    : _clientId(std::move(clientId)), _clientSecret(std::move(clientSecret)), _tokens(std::move(tokens)) {
  _port = listen(QHostAddress::LocalHost, 0);
  if (_port == 0) throw std::runtime_error("the Google OAuth fake cannot listen on 127.0.0.1");
}

std::string GoogleOAuthFake::authorizationEndpoint() const {
  return "http://127.0.0.1:" + std::to_string(_port) + "/o/oauth2/v2/auth";
}

std::string GoogleOAuthFake::tokenEndpoint() const { return "http://127.0.0.1:" + std::to_string(_port) + "/token"; }

bool GoogleOAuthFake::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
  // Qt 6.4's server now and then hands the same request over twice, when its connection reports
  // readable again without new bytes. A client never repeats a request word for word on one
  // connection here, so a repeat is that and gets no second answer.
  const QByteArray signature =
      request.url().toEncoded() + ' ' + QByteArray::number(int(request.method())) + ' ' + request.body();
  if (socket->property("lastRequest").toByteArray() == signature) return true;
  socket->setProperty("lastRequest", signature);

  const QString path = request.url().path();
  if (path == "/o/oauth2/v2/auth" && request.method() == QHttpServerRequest::Method::Get) {
    authorize(request, socket);
    return true;
  }
  if (path == "/token" && request.method() == QHttpServerRequest::Method::Post) {
    exchange(request, socket);
    return true;
  }
  return false;
}

void GoogleOAuthFake::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
  QHttpServerResponder responder = makeResponder(request, socket);
  responder.write(StatusCode::NotFound);
}

void GoogleOAuthFake::authorize(const QHttpServerRequest& request, QTcpSocket* socket) {
  const Parameters query = parametersOf(QUrlQuery(request.url()));
  _authorizations.push_back(query);
  QHttpServerResponder responder = makeResponder(request, socket);
  const std::string redirectUri = valueOf(query, "redirect_uri");
  if (valueOf(query, "client_id") != _clientId || valueOf(query, "response_type") != "code" || redirectUri.empty() ||
      valueOf(query, "code_challenge_method") != "S256" || valueOf(query, "code_challenge").empty()) {
    responder.write("Error 400: invalid_request", "text/html", StatusCode::BadRequest);
    return;
  }

  QUrlQuery back;
  if (_decline) {
    _decline = false;
    back.addQueryItem("error", "access_denied");
  } else {
    const std::string code = "4/fake-code-" + std::to_string(++_issued);
    _grants[code] = {_clientId, redirectUri, valueOf(query, "code_challenge")};
    back.addQueryItem("code", QString::fromStdString(code));
    back.addQueryItem("scope", QString::fromStdString(valueOf(query, "scope")));
  }
  back.addQueryItem("state", QString::fromStdString(valueOf(query, "state")));
  for (const auto& [name, value] : _redirectExtras)
    back.addQueryItem(QString::fromStdString(name), QString::fromStdString(value));
  QUrl location(QString::fromStdString(redirectUri));
  location.setQuery(back);
  responder.write(QByteArray(), {{"Location", location.toEncoded()}}, StatusCode::Found);
}

void GoogleOAuthFake::exchange(const QHttpServerRequest& request, QTcpSocket* socket) {
  const Parameters form = parametersOf(QUrlQuery(QString::fromUtf8(request.body()).replace('+', ' ')));
  _tokenRequests.push_back(form);
  QHttpServerResponder responder = makeResponder(request, socket);
  const std::string refusal = refusalOf(form);
  if (!refusal.empty()) {
    replyError(responder, refusal, refusal == "invalid_client" ? StatusCode::Unauthorized : StatusCode::BadRequest);
    return;
  }
  QJsonObject reply{
      {"expires_in", 3599},
      {"scope",
       "openid https://www.googleapis.com/auth/userinfo.email https://www.googleapis.com/auth/userinfo.profile"},
      {"token_type", "Bearer"}};
  const std::initializer_list<std::pair<const char*, std::string>> tokens{
      {"access_token", _tokens.accessToken}, {"refresh_token", _tokens.refreshToken}, {"id_token", _tokens.idToken}};
  for (const auto& [name, token] : tokens)
    if (!token.empty()) reply.insert(name, QString::fromStdString(token));
  replyJson(responder, reply, StatusCode::Ok);
}

std::string GoogleOAuthFake::refusalOf(const Parameters& form) {
  if (valueOf(form, "grant_type") != "authorization_code") return "unsupported_grant_type";
  if (valueOf(form, "client_id") != _clientId || valueOf(form, "client_secret") != _clientSecret)
    return "invalid_client";
  const auto grant = _grants.find(valueOf(form, "code"));
  if (grant == _grants.end()) return "invalid_grant";
  const Grant issued = grant->second;
  _grants.erase(grant);  // a code is good for one exchange
  if (valueOf(form, "redirect_uri") != issued.redirectUri) return "redirect_uri_mismatch";
  if (s256(valueOf(form, "code_verifier")) != issued.codeChallenge) return "invalid_grant";
  return {};
}

}  // namespace zovra::peers
