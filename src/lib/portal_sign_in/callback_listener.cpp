#include "portal_sign_in/callback_listener.h"

#include <QHostAddress>
#include <QUrl>
#include <QUrlQuery>

namespace zovra::portal_sign_in {

namespace {

const QString kCallbackPath = QStringLiteral("/callback");
constexpr qint64 kMostHeaderBytes = 16 * 1024;

std::optional<std::string> parameter(const QUrlQuery& query, const QString& name) {
  if (!query.hasQueryItem(name)) return std::nullopt;
  return query.queryItemValue(name, QUrl::FullyDecoded).toStdString();
}

QByteArray response(const QByteArray& status, const QByteArray& contentType, const QByteArray& body,
                    const QByteArray& extraHeaders = {}) {
  return "HTTP/1.1 " + status + "\r\nContent-Type: " + contentType +
         "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nCache-Control: no-store\r\n" + extraHeaders +
         "Connection: close\r\n\r\n" + body;
}

void answerAndClose(QTcpSocket* socket, const QByteArray& status, const QByteArray& extraHeaders = {}) {
  socket->write(response(status, "text/plain; charset=utf-8", status + "\n", extraHeaders));
  socket->disconnectFromHost();
}

}  // namespace

std::uint16_t CallbackListener::listen() {
  connect(&_server, &QTcpServer::newConnection, this, &CallbackListener::accept);
  return _server.listen(QHostAddress::LocalHost, 0) ? _server.serverPort() : 0;
}

void CallbackListener::stopListening() { _server.close(); }

void CallbackListener::end() {
  if (_state != State::waiting) return;
  _state = State::ended;
  emit waitEnded();
}

void CallbackListener::accept() {
  while (QTcpSocket* socket = _server.nextPendingConnection()) {
    socket->setParent(this);
    connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
  }
}

void CallbackListener::read(QTcpSocket* socket) {
  const QByteArray received = socket->peek(socket->bytesAvailable());
  const qsizetype headEnd = received.indexOf("\r\n\r\n");
  if (headEnd < 0) {
    if (received.size() > kMostHeaderBytes) {
      socket->disconnect(this);
      answerAndClose(socket, "431 Request Header Fields Too Large");
    }
    return;
  }
  socket->disconnect(this);  // one request per connection; what follows is never read
  socket->read(headEnd + 4);
  const QList<QByteArray> requestLine = received.left(received.indexOf("\r\n")).split(' ');
  if (requestLine.size() != 3 || !requestLine[2].startsWith("HTTP/1.")) {
    answerAndClose(socket, "400 Bad Request");
    return;
  }
  take(socket, requestLine[0], requestLine[1]);
}

void CallbackListener::take(QTcpSocket* socket, const QByteArray& method, const QByteArray& target) {
  const QUrl url = QUrl::fromEncoded(target, QUrl::StrictMode);
  if (_state != State::waiting) {
    answerAndClose(socket, "410 Gone");
  } else if (!url.isValid()) {
    answerAndClose(socket, "400 Bad Request");
  } else if (method != "GET") {
    answerAndClose(socket, "405 Method Not Allowed", "Allow: GET\r\n");
  } else if (url.path() != kCallbackPath) {
    answerAndClose(socket, "404 Not Found");
  } else {
    const QUrlQuery query(url);
    _callback =
        PortalCallback{parameter(query, QStringLiteral("id_token")), parameter(query, QStringLiteral("access_token"))};
    _callbackSocket = socket;
    connect(socket, &QAbstractSocket::disconnected, this, &CallbackListener::finishReply);
    connect(socket, &QObject::destroyed, this, &CallbackListener::finishReply);
    _state = State::received;
    emit waitEnded();
  }
}

bool CallbackListener::reply(const QByteArray& html) {
  if (!_callbackSocket || _replyFinished) return false;
  _callbackSocket->write(response("200 OK", "text/html; charset=utf-8", html));
  _callbackSocket->disconnectFromHost();
  return true;
}

void CallbackListener::abortReply() {
  if (_callbackSocket) _callbackSocket->abort();
  finishReply();
}

void CallbackListener::finishReply() {
  if (_replyFinished) return;
  _replyFinished = true;
  emit replyEnded();
}

}  // namespace zovra::portal_sign_in
