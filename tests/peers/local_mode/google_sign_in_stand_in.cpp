/*
 * Turns the OAuth fake into an interactive sign-in page for local mode. authorize answers an
 * acceptable request with a loopback redirect with an HTML form instead of an instant redirect,
 * and keeps its query in _open under a random form id. The form posts to the consent path;
 * handleRequest routes that to consent and leaves every other request to the base class. consent
 * takes the id out of _open, checks name and address, and either shows the form again under a new
 * id or redirects through redirectFor with tokens made for that person, or with access_denied on
 * Cancel, so the base token endpoint later issues those tokens.
 */
#include "peers/local_mode/google_sign_in_stand_in.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include "support/peers/auth_emulator.h"

namespace zovra::peers {
namespace {

using StatusCode = QHttpServerResponder::StatusCode;

constexpr const char* kConsentPath = "/o/oauth2/v2/auth/consent";
// Longest accepted name or address, the same as the maxlength of the form's inputs.
constexpr qsizetype kLongestEntry = 200;

QByteArray escaped(const QString& text) { return text.toHtmlEscaped().toUtf8(); }

QByteArray page(const QByteArray& title, const QByteArray& body) {
  return "<!doctype html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
         "<title>" + title + " - local stand-in, not Google</title><style>"
         "body{font-family:sans-serif;max-width:34rem;margin:2rem auto;padding:0 1rem;color:#202124}"
         ".standin{background:#fff4ce;border:2px solid #b58100;border-radius:8px;padding:.8rem 1rem}"
         "label{display:block;margin:1rem 0 .3rem}input{width:100%;padding:.5rem;font-size:1rem;box-sizing:border-box}"
         "button{margin:1.2rem .6rem 0 0;padding:.6rem 1.2rem;font-size:1rem}"
         "</style></head><body>"
         "<p class=\"standin\"><strong>This is not Google.</strong> It is a local stand-in for Google's sign-in "
         "page, served on this computer by Zovra's local mode (<code>scripts/run --local</code>). What you type here "
         "never leaves this computer: the account lives only in the local Auth emulator and ends with it.</p>" +
         body + "</body></html>";
}

// Google's "Sign in with Google" page, as far as local mode needs it: who signs in.
QByteArray signInPage(const std::string& formId, const QByteArray& note = {}) {
  // The note is shown above the form for the refill message; Cancel carries formnovalidate, so an
  // empty form can still be cancelled.
  return page("Sign in to Zovra",
              "<h1>Sign in to Zovra (local stand-in)</h1>" + note +
              "<form method=\"post\" action=\"" + QByteArray(kConsentPath) + "\">"
              "<input type=\"hidden\" name=\"form\" value=\"" + escaped(QString::fromStdString(formId)) + "\">"
              "<label for=\"name\">Name</label>"
              "<input id=\"name\" name=\"name\" value=\"Local Physician\" maxlength=\"200\" required>"
              "<label for=\"email\">E-mail address</label>"
              "<input id=\"email\" name=\"email\" type=\"email\" value=\"physician@example.com\" maxlength=\"200\" "
              "required>"
              "<button type=\"submit\" name=\"answer\" value=\"allow\">Sign in</button>"
              "<button type=\"submit\" name=\"answer\" value=\"deny\" formnovalidate>Cancel</button>"
              "</form>");
}

void replyPage(QHttpServerResponder& responder, const QByteArray& html, StatusCode status) {
  responder.write(html, "text/html; charset=utf-8", status);
}

// Google accepts only loopback addresses as the redirect of a desktop application.
bool isLoopbackRedirect(const std::string& address) {
  const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
  const QHostAddress host(url.host());
  return url.isValid() && url.scheme() == u"http" && (url.host() == u"localhost" || host.isLoopback());
}

// The tokens of the person who signed in: an ID token without signature, as the emulator takes it.
GoogleOAuthFake::Tokens tokensFor(const QString& name, const QString& email) {
  // The subject comes from the lower-cased address, so an address signs in as the same user
  // whatever its case; only the first 20 hex digits of the SHA-256 are kept.
  const QString subject = QStringLiteral("local-") + QString::fromLatin1(QCryptographicHash::hash(
                                                         email.toLower().toUtf8(), QCryptographicHash::Sha256)
                                                                             .toHex()
                                                                             .left(20));
  // The first word becomes given_name and the rest family_name: "Ana Maria Silva" gives Ana and
  // "Maria Silva", while a one-word name gives an empty family name.
  const QStringList names = name.simplified().split(' ');
  const QJsonObject claims{{"sub", subject},
                           {"email", email},
                           {"email_verified", true},
                           {"name", name.simplified()},
                           {"given_name", names.first()},
                           {"family_name", names.size() > 1 ? names.mid(1).join(' ') : QString()}};
  const std::string idToken = testing::unsignedIdToken(QJsonDocument(claims).toJson(QJsonDocument::Compact));
  // Access and refresh tokens are random for each sign-in.
  const std::string access = "ya29.local-" + QUuid::createUuid().toString(QUuid::Id128).toStdString();
  return {access, idToken, "1//local-" + QUuid::createUuid().toString(QUuid::Id128).toStdString()};
}

}  // namespace

GoogleSignInStandIn::GoogleSignInStandIn(std::string clientId, std::string clientSecret)
    : GoogleOAuthFake(std::move(clientId), std::move(clientSecret), Tokens{}), _port(serverPorts().value(0)) {}

std::string GoogleSignInStandIn::address() const { return "http://127.0.0.1:" + std::to_string(_port); }

bool GoogleSignInStandIn::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
  if (request.url().path() != QLatin1String(kConsentPath) || request.method() != QHttpServerRequest::Method::Post) {
    return GoogleOAuthFake::handleRequest(request, socket);
  }
  // Consent posts pass the same per-connection repeat check as the base class's requests.
  if (!repeated(request, socket)) consent(request, socket);
  return true;
}

void GoogleSignInStandIn::authorize(const Parameters& query, const QHttpServerRequest& request, QTcpSocket* socket) {
  QHttpServerResponder responder = makeResponder(request, socket);
  const auto redirect = query.find("redirect_uri");
  // Besides the base class's checks, the redirect must be a loopback http address.
  if (!acceptable(query) || redirect == query.end() || !isLoopbackRedirect(redirect->second)) {
    replyPage(responder,
              page("Sign-in refused", "<h1>This sign-in request is not one Zovra makes</h1>"
                                      "<p>Press the Google button in Zovra's window to start again.</p>"),
              StatusCode::BadRequest);
    return;
  }
  const std::string formId = QUuid::createUuid().toString(QUuid::Id128).toStdString();
  // Each page shown gets its own id, and its query waits in _open until that form is posted.
  _open[formId] = query;
  replyPage(responder, signInPage(formId), StatusCode::Ok);
}

void GoogleSignInStandIn::consent(const QHttpServerRequest& request, QTcpSocket* socket) {
  QHttpServerResponder responder = makeResponder(request, socket);
  const QUrlQuery form(QString::fromUtf8(request.body()).replace('+', ' '));
  // An unknown or already used form id counts as an expired page.
  const auto open = _open.find(form.queryItemValue("form", QUrl::FullyDecoded).toStdString());
  if (open == _open.end()) {
    replyPage(responder,
              page("Sign-in expired", "<h1>This sign-in page has expired</h1>"
                                      "<p>Press the Google button in Zovra's window to start again.</p>"),
              StatusCode::BadRequest);
    return;
  }
  const Parameters query = open->second;
  _open.erase(open);  // a page signs in once
  const QString name = form.queryItemValue("name", QUrl::FullyDecoded).trimmed();
  const QString email = form.queryItemValue("email", QUrl::FullyDecoded).trimmed();
  const bool allowed = form.queryItemValue("answer") == u"allow";
  // The checks are loose: an @ somewhere and no space, after trimming, so leading and trailing
  // spaces do not count.
  const bool filled = !name.isEmpty() && name.size() <= kLongestEntry && email.contains('@') &&
                      email.size() <= kLongestEntry && !email.contains(' ');
  // Cancel is honoured even with empty fields; only Sign in with bad fields shows the form again,
  // under a new id since the old one is erased.
  if (allowed && !filled) {
    const std::string formId = QUuid::createUuid().toString(QUuid::Id128).toStdString();
    _open[formId] = query;
    replyPage(responder, signInPage(formId, "<p><strong>Fill in a name and an e-mail address.</strong></p>"),
              StatusCode::BadRequest);
    return;
  }
  const std::optional<Tokens> tokens = allowed ? std::optional<Tokens>(tokensFor(name, email)) : std::nullopt;
  // 303 See Other makes the browser follow the redirect with GET after the POST.
  responder.write(QByteArray(), {{"Location", redirectFor(query, tokens).toEncoded()}}, StatusCode::SeeOther);
}

}  // namespace zovra::peers
