/*
 * Builds the handler a LoopbackServer calls for each request. Once the wait has ended, it refuses
 * anything with an error status. While waiting, it refuses any method but GET, any path but the
 * callback's, an Origin or Referer from outside the portal, and, when one is required, a wrong
 * state. The first request that passes stores its tokens and sets the state to received. It
 * returns no response, so the server holds that connection until reply() sends the page, and the
 * server's heldReplyEnded is passed on as replyEnded.
 */
#include "portal_sign_in/callback_listener.h"

#include "loopback_http/random_text.h"

namespace zovra::portal_sign_in {

namespace {

using loopback_http::HttpRequest;
using loopback_http::HttpResponse;

const QString kCallbackPath = QStringLiteral("/callback");

// The port a URL has when none is written, so that an explicit 443 and an omitted one compare
// equal for https; -1 for any other scheme.
int defaultPort(const QString& scheme) {
  if (scheme == QLatin1String("https")) return 443;
  if (scheme == QLatin1String("http")) return 80;
  return -1;
}

// Scheme, host and port, as a browser compares origins.
bool sameOrigin(const QUrl& address, const QUrl& origin) {
  return address.isValid() && !address.host().isEmpty() && address.scheme() == origin.scheme() &&
         address.host() == origin.host() &&
         address.port(defaultPort(address.scheme())) == origin.port(defaultPort(origin.scheme()));
}

}  // namespace

CallbackListener::CallbackListener(const std::string& portalAddress, std::string expectedState, bool requireState)
    : _portal(QUrl(QString::fromStdString(portalAddress), QUrl::StrictMode)),
      _expectedState(std::move(expectedState)),
      _requireState(requireState),
      _server([this](const HttpRequest& request) { return decide(request); }) {
  connect(&_server, &loopback_http::LoopbackServer::heldReplyEnded, this, &CallbackListener::replyEnded);
}

std::uint16_t CallbackListener::listen() { return _server.listen(0); }

void CallbackListener::stopListening() { _server.close(); }

void CallbackListener::end() {
  // Guarded so that waitEnded is emitted at most once; after decide() has taken a callback the
  // state is received, and a time limit that runs out then does nothing.
  if (_state != State::waiting) return;
  _state = State::ended;
  emit waitEnded();
}

std::optional<HttpResponse> CallbackListener::decide(const HttpRequest& request) {
  if (_state != State::waiting) return HttpResponse::refusal("410 Gone");
  if (request.method != "GET") return HttpResponse::refusal("405 Method Not Allowed", "Allow: GET\r\n");
  if (request.url.path() != kCallbackPath) return HttpResponse::refusal("404 Not Found");
  // A page elsewhere can send the browser here with tokens of its own choosing, and any local
  // program can call: neither may end or take over this sign-in.
  if (!comesFromThePortal(request)) return HttpResponse::refusal("403 Forbidden");
  if (_requireState && !loopback_http::matchesSecret(request.parameter(QStringLiteral("state")).value_or(""),
                                                     _expectedState))
    return HttpResponse::refusal("403 Forbidden");

  _callback = PortalCallback{request.parameter(QStringLiteral("id_token")),
                             request.parameter(QStringLiteral("access_token"))};
  _state = State::received;
  // On a later turn: the connection is held for the page only once this returns.
  QMetaObject::invokeMethod(this, &CallbackListener::waitEnded, Qt::QueuedConnection);
  return std::nullopt;
}

bool CallbackListener::comesFromThePortal(const HttpRequest& request) const {
  for (const QByteArray& name : {QByteArrayLiteral("origin"), QByteArrayLiteral("referer")}) {
    const std::optional<QByteArray> value = request.header(name);
    // A missing header passes; a present one that does not parse, or names another scheme, host or
    // port, refuses the request.
    if (value && !sameOrigin(QUrl::fromEncoded(*value, QUrl::StrictMode), _portal)) return false;
  }
  return true;
}

bool CallbackListener::reply(const QByteArray& html) { return _server.replyHeld(HttpResponse::page(html)); }

}  // namespace zovra::portal_sign_in
