#include "desktop_sign_in/browser_authorization.h"

#include <QCoroSignal>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QOAuthHttpServerReplyHandler>
#include <QStringList>

#include "desktop_sign_in/desktop_sign_in_error.h"
#include "desktop_sign_in/pkce.h"

namespace zovra::desktop_sign_in {

namespace {

constexpr int kVerifierLength = 64;
constexpr int kStateLength = 32;

QString joinedScopes(const std::vector<std::string>& scopes) {
  QStringList names;
  for (const std::string& scope : scopes) names << QString::fromStdString(scope);
  return names.join(QLatin1Char(' '));
}

QUrl withoutQuery(QUrl url) {
  url.setQuery(QString());
  url.setFragment(QString());
  return url;
}

// The OAuth error code of a refused token request; its description and the rest of the body
// stay out of the message.
std::string oauthErrorOf(QNetworkReply* reply) {
  const QJsonObject body = QJsonDocument::fromJson(reply->peek(reply->bytesAvailable())).object();
  const QString code = body.value(QStringLiteral("error")).toString();
  return code.isEmpty() ? std::string("no error code") : code.toStdString();
}

}  // namespace

BrowserAuthorization::BrowserAuthorization(const GoogleDesktopSignInOptions& options)
    : _tokenEndpoint(QString::fromStdString(options.tokenEndpoint)),
      _codeVerifier(randomUrlSafeText(kVerifierLength)),
      _flow(&_network),
      _redirect(new QOAuthHttpServerReplyHandler(QHostAddress::LocalHost, options.redirectPort, &_flow)) {
  if (!_redirect->isListening()) {
    const std::string port = std::to_string(options.redirectPort);
    throw DesktopSignInError("cannot receive the browser's redirect on 127.0.0.1:" + port +
                             " because that port is in use or not allowed; close the program that holds port " + port +
                             " and try again");
  }
  _flow.setReplyHandler(_redirect);
  _flow.setAuthorizationUrl(QUrl(QString::fromStdString(options.authorizationEndpoint)));
  _flow.setAccessTokenUrl(QUrl(_tokenEndpoint));
  _flow.setClientIdentifier(QString::fromStdString(options.clientId));
  _flow.setClientIdentifierSharedKey(QString::fromStdString(options.clientSecret));
  _flow.setScope(joinedScopes(options.scopes));
  _flow.setState(QString::fromStdString(randomUrlSafeText(kStateLength)));
  _flow.setModifyParametersFunction([challenge = QString::fromStdString(codeChallengeFor(_codeVerifier)),
                                     verifier = QString::fromStdString(_codeVerifier)](
                                        QAbstractOAuth::Stage stage, QMultiMap<QString, QVariant>* parameters) {
    if (stage == QAbstractOAuth::Stage::RequestingAuthorization) {
      parameters->replace(QStringLiteral("code_challenge"), challenge);
      parameters->replace(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
    } else if (stage == QAbstractOAuth::Stage::RequestingAccessToken) {
      parameters->replace(QStringLiteral("code_verifier"), verifier);
    }
  });

  connect(&_flow, &QAbstractOAuth::authorizeWithBrowser, this,
          [this](const QUrl& url) { _authorizationUrl = url.toString(QUrl::FullyEncoded); });
  connect(&_flow, &QAbstractOAuth::granted, this, &BrowserAuthorization::onGranted);
  connect(_redirect, &QAbstractOAuthReplyHandler::callbackReceived, this, &BrowserAuthorization::onRedirect);
  connect(&_network, &QNetworkAccessManager::finished, this, &BrowserAuthorization::onNetworkReply);
}

BrowserAuthorization::~BrowserAuthorization() {
  // The members go before this object's own QObject part; none of them may call back into it.
  _network.disconnect(this);
  _flow.disconnect(this);
  _redirect->disconnect(this);
}

std::string BrowserAuthorization::start() {
  _flow.grant();
  return _authorizationUrl.toStdString();
}

void BrowserAuthorization::expire() { end(); }

QCoro::Task<std::optional<CredentialRecord>> BrowserAuthorization::outcome() {
  if (!_ended) co_await qCoro(this, &BrowserAuthorization::ended);
  if (_error) std::rethrow_exception(_error);
  co_return _record;
}

void BrowserAuthorization::onRedirect(const QVariantMap& values) {
  // The flow itself checks the state of a redirect carrying a code. A refusal is taken only
  // with the right state too, so that no other local program can end this sign-in.
  const QString refusal = values.value(QStringLiteral("error")).toString();
  if (refusal.isEmpty() || values.value(QStringLiteral("state")).toString() != _flow.state()) return;
  fail("Google refused the authorization (" + refusal.toStdString() + ")");
}

void BrowserAuthorization::onGranted() {
  const QString idToken = _flow.extraTokens().value(QStringLiteral("id_token")).toString();
  if (_flow.token().isEmpty() || idToken.isEmpty()) {
    fail("the token reply lacks the access token or the id token");
    return;
  }
  _record = CredentialRecord{_flow.token().toStdString(), idToken.toStdString(), std::nullopt};
  if (!_flow.refreshToken().isEmpty()) _record->refreshToken = _flow.refreshToken().toStdString();
  end();
}

void BrowserAuthorization::onNetworkReply(QNetworkReply* reply) {
  if (withoutQuery(reply->url()) != withoutQuery(QUrl(_tokenEndpoint)) || reply->error() == QNetworkReply::NoError)
    return;
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (status == 0) {
    fail("the token endpoint cannot be reached (" + reply->errorString().toStdString() + ")");
  } else {
    fail("the token endpoint refused the authorization code (HTTP " + std::to_string(status) + ", " +
         oauthErrorOf(reply) + ")");
  }
}

void BrowserAuthorization::fail(const std::string& message) {
  if (_ended) return;
  _error = std::make_exception_ptr(DesktopSignInError(message));
  end();
}

void BrowserAuthorization::end() {
  if (_ended) return;
  _ended = true;
  // Resume the waiting sign-in on a later turn: it destroys this object and the flow, which
  // may be the ones emitting right now.
  QMetaObject::invokeMethod(this, &BrowserAuthorization::ended, Qt::QueuedConnection);
}

}  // namespace zovra::desktop_sign_in
