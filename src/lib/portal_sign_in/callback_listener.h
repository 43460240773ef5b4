#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <QByteArray>
#include <QObject>
#include <QUrl>

#include "loopback_http/loopback_server.h"
#include "portal_sign_in/portal_callback.h"

namespace zovra::portal_sign_in {

// The HTTP side of PortalCallbackServer. A callback is taken only when the browser brought it
// from the portal or from nowhere: the loopback host (checked by the server), no Origin or
// Referer but the portal's own, and, when required, this sign-in's state. Anything else is
// answered with an error and the wait goes on.
// Each signal is emitted at most once: a coroutine awaiting a signal is resumed through a
// queued call, and a second emission before that call has run would resume it twice.
class CallbackListener : public QObject {
  Q_OBJECT

 public:
  enum class State { waiting, received, ended };

  CallbackListener(const std::string& portalAddress, std::string expectedState, bool requireState);

  // Listens on 127.0.0.1 on a port the operating system picks; 0 when it cannot.
  std::uint16_t listen();
  void stopListening();

  State state() const { return _state; }
  const std::optional<PortalCallback>& callback() const { return _callback; }

  // Ends the wait for a callback, if still waiting.
  void end();

  // Sends the page on the callback's connection and begins closing it; false when there is
  // no connection left to answer.
  bool reply(const QByteArray& html);
  bool replyFinished() const { return _server.heldReplyFinished(); }

 signals:
  void waitEnded();
  void replyEnded();

 private:
  std::optional<loopback_http::HttpResponse> decide(const loopback_http::HttpRequest& request);
  bool comesFromThePortal(const loopback_http::HttpRequest& request) const;

  QUrl _portal;
  std::string _expectedState;
  bool _requireState;
  State _state = State::waiting;
  std::optional<PortalCallback> _callback;
  loopback_http::LoopbackServer _server;
};

}  // namespace zovra::portal_sign_in
