#pragma once

#include <cstdint>
#include <optional>

#include <QByteArray>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include "portal_sign_in/portal_callback.h"

namespace zovra::portal_sign_in {

// The HTTP side of PortalCallbackServer: one request per connection, every answer closes its
// connection, so no request is ever read twice or answered out of order.
// Each signal is emitted at most once: a coroutine awaiting a signal is resumed through a
// queued call, and a second emission before that call has run would resume it twice.
class CallbackListener : public QObject {
  Q_OBJECT

 public:
  enum class State { waiting, received, ended };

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
  bool replyFinished() const { return _replyFinished; }
  // Drops the callback's connection, sent or not.
  void abortReply();

 signals:
  void waitEnded();
  void replyEnded();

 private:
  void accept();
  void read(QTcpSocket* socket);
  void take(QTcpSocket* socket, const QByteArray& method, const QByteArray& target);
  void finishReply();

  QTcpServer _server;
  State _state = State::waiting;
  std::optional<PortalCallback> _callback;
  QPointer<QTcpSocket> _callbackSocket;
  bool _replyFinished = false;
};

}  // namespace zovra::portal_sign_in
