#include "desktop_sign_in/browser_authorization.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

#include <QCoroSignal>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QUrl>

#include "desktop_sign_in/desktop_sign_in_error.h"
#include "desktop_sign_in/pkce.h"
#include "loopback_http/random_text.h"

namespace zovra::desktop_sign_in {

namespace {

using loopback_http::HttpRequest;
using loopback_http::HttpResponse;

// The verifier is sent only with the token request; the state goes into the authorization URL and
// must come back in the redirect.
constexpr int kVerifierLength = 64;
constexpr int kStateLength = 32;

const QByteArray kReceivedPage =
    "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>Sign-in received</title></head>"
    "<body><p>The sign-in has reached the application. You can close this window.</p></body></html>";
const QByteArray kRefusedPage =
    "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>Sign-in not completed</title></head>"
    "<body><p>The sign-in was not completed. You can close this window and try again in the application.</p>"
    "</body></html>";

// Percent-encodes each value, writes each name as given, and joins the pairs with '&': a field "a"
// with the value "x y" gives "a=x%20y".
QByteArray formEncoded(std::initializer_list<std::pair<const char*, QString>> fields) {
  QByteArray form;
  for (const auto& [name, value] : fields) {
    if (!form.isEmpty()) form += '&';
    form += QByteArray(name) + '=' + QUrl::toPercentEncoding(value);
  }
  return form;
}

QString joinedScopes(const std::vector<std::string>& scopes) {
  QStringList names;
  for (const std::string& scope : scopes) names << QString::fromStdString(scope);
  return names.join(QLatin1Char(' '));
}

// An OAuth error code as it may go into a message: the standard codes' characters, bounded.
std::string errorCode(const std::string& text) {
  // Keeps only lowercase letters, digits and underscores from the first 64 characters, so
  // "invalid_grant" passes unchanged and other text never reaches a message whole.
  std::string code;
  for (const char c : text.substr(0, 64))
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_') code += c;
  return code.empty() ? std::string("no error code") : code;
}

// The OAuth error code of a refused token request; its description and the rest of the body
// stay out of the message.
std::string oauthErrorOf(const QByteArray& body) {
  // A body that is not a JSON object, or that has no string "error", yields empty text and so "no
  // error code".
  return errorCode(QJsonDocument::fromJson(body).object().value(QStringLiteral("error")).toString().toStdString());
}

}  // namespace

BrowserAuthorization::BrowserAuthorization(const GoogleDesktopSignInOptions& options)
    : _options(options),
      _state(loopback_http::randomUrlSafeText(kStateLength)),
      _codeVerifier(loopback_http::randomUrlSafeText(kVerifierLength)),
      _redirectUri(QStringLiteral("http://127.0.0.1:%1/").arg(options.redirectPort)),
      _listener([this](const HttpRequest& request) { return decide(request); }) {
  // A port that cannot be bound gives 0 here; throwing from the constructor leaves no half-made
  // sign-in behind.
  if (_listener.listen(options.redirectPort) == 0) {
    const std::string port = std::to_string(options.redirectPort);
    throw DesktopSignInError("cannot receive the browser's redirect on 127.0.0.1:" + port +
                             " because that port is in use or not allowed; close the program that holds port " + port +
                             " and try again");
  }
}

BrowserAuthorization::~BrowserAuthorization() {
  // The reply goes after this object's own QObject part; it may not call back into it.
  if (_tokenReply) _tokenReply->disconnect(this);
}

std::string BrowserAuthorization::authorizationUrl() const {
  QUrl url(QString::fromStdString(_options.authorizationEndpoint));
  // Any query that the configured endpoint already has is kept, and the sign-in's parameters
  // follow after an '&'.
  QByteArray query = url.query(QUrl::FullyEncoded).toLatin1();
  if (!query.isEmpty()) query += '&';
  query += formEncoded({{"response_type", QStringLiteral("code")},
                        {"client_id", QString::fromStdString(_options.clientId)},
                        {"redirect_uri", _redirectUri},
                        {"scope", joinedScopes(_options.scopes)},
                        {"state", QString::fromStdString(_state)},
                        {"code_challenge", QString::fromStdString(codeChallengeFor(_codeVerifier))},
                        {"code_challenge_method", QStringLiteral("S256")}});
  url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
  return url.toString(QUrl::FullyEncoded).toStdString();
}

// Ends the sign-in with neither a record nor an error, so outcome returns none unless the sign-in
// had already ended.
void BrowserAuthorization::expire() { end(); }

QCoro::Task<std::optional<CredentialRecord>> BrowserAuthorization::outcome() {
  // The ended signal is queued once and may already have fired, so the flag is checked first;
  // waiting after it fired would never resume.
  if (!_ended) co_await qCoro(this, &BrowserAuthorization::ended);
  if (_error) std::rethrow_exception(_error);
  co_return _record;
}

// Only a redirect with this sign-in's state counts, a refusal included: any other program on
// this computer, or a page the user has open, can send requests here.
std::optional<HttpResponse> BrowserAuthorization::decide(const HttpRequest& request) {
  // Once a code has been accepted or the sign-in has ended, every later request gets 410, so a
  // second redirect cannot start another exchange.
  if (_codeTaken || _ended) return HttpResponse::refusal("410 Gone");
  if (request.method != "GET") return HttpResponse::refusal("405 Method Not Allowed", "Allow: GET\r\n");
  if (request.url.path() != QLatin1String("/")) return HttpResponse::refusal("404 Not Found");
  const std::optional<std::string> state = request.parameter(QStringLiteral("state"));
  // A request without the state, or with another state, gets 403 and leaves the sign-in running,
  // so a stray request cannot end it.
  if (!state || !loopback_http::matchesSecret(*state, _state)) return HttpResponse::refusal("403 Forbidden");

  // A refusal with the right state ends the sign-in, and only its filtered error code goes into
  // the message.
  if (const std::optional<std::string> refusal = request.parameter(QStringLiteral("error"))) {
    fail("Google refused the authorization (" + errorCode(*refusal) + ")");
    return HttpResponse::page(kRefusedPage);
  }
  const std::optional<std::string> code = request.parameter(QStringLiteral("code"));
  // A missing or empty code gets 400 and leaves the sign-in waiting for a proper redirect.
  if (!code || code->empty()) return HttpResponse::refusal("400 Bad Request");
  _codeTaken = true;
  exchange(QString::fromStdString(*code));
  return HttpResponse::page(kReceivedPage);
}

void BrowserAuthorization::exchange(const QString& code) {
  QNetworkRequest request{QUrl(QString::fromStdString(_options.tokenEndpoint))};
  request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
  // The code and the client secret go to the configured endpoint only, never on to another.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  const QByteArray form = formEncoded({{"grant_type", QStringLiteral("authorization_code")},
                                       {"code", code},
                                       {"redirect_uri", _redirectUri},
                                       {"client_id", QString::fromStdString(_options.clientId)},
                                       {"client_secret", QString::fromStdString(_options.clientSecret)},
                                       {"code_verifier", QString::fromStdString(_codeVerifier)}});
  // _tokenReply owns the reply; _codeTaken lets this run at most once per object.
  _tokenReply.reset(_network.post(request, form));
  connect(_tokenReply.get(), &QNetworkReply::finished, this, &BrowserAuthorization::onTokenReply);
}

void BrowserAuthorization::onTokenReply() {
  if (_ended) return;
  QNetworkReply* reply = _tokenReply.get();
  // A status of 0 means no HTTP status came back, for instance when the host cannot be reached;
  // any status other than 200 is a refusal.
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  const QByteArray body = reply->readAll();
  if (status == 0) {
    fail("the token endpoint cannot be reached (" + reply->errorString().toStdString() + ")");
    return;
  }
  if (status != 200) {
    fail("the token endpoint refused the authorization code (HTTP " + std::to_string(status) + ", " +
         oauthErrorOf(body) + ")");
    return;
  }
  // The tokens come from this reply only, never from the redirect's query: anybody can write that.
  const QJsonObject tokens = QJsonDocument::fromJson(body).object();
  const QString accessToken = tokens.value(QStringLiteral("access_token")).toString();
  const QString idToken = tokens.value(QStringLiteral("id_token")).toString();
  if (accessToken.isEmpty() || idToken.isEmpty()) {
    fail("the token reply lacks the access token or the id token");
    return;
  }
  // The refresh token is optional: a reply without one still succeeds, and refreshToken stays
  // nullopt.
  _record = CredentialRecord{accessToken.toStdString(), idToken.toStdString(), std::nullopt};
  const QString refreshToken = tokens.value(QStringLiteral("refresh_token")).toString();
  if (!refreshToken.isEmpty()) _record->refreshToken = refreshToken.toStdString();
  end();
}

void BrowserAuthorization::fail(const std::string& message) {
  // Only the first failure counts; later ones, and failures after a success, are ignored.
  if (_ended) return;
  _error = std::make_exception_ptr(DesktopSignInError(message));
  end();
}

// Repeated calls are ignored, so ended is emitted at most once.
void BrowserAuthorization::end() {
  if (_ended) return;
  _ended = true;
  // Resume the waiting sign-in on a later turn: it destroys this object, whose listener or
  // reply may be the one calling right now.
  QMetaObject::invokeMethod(this, &BrowserAuthorization::ended, Qt::QueuedConnection);
}

}  // namespace zovra::desktop_sign_in
