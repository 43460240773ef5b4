/*
 * Serves scripted HTTP responses to tests on a local port that the system picks. accept collects
 * each connection's bytes until the blank line that ends the request head. It then calls respond
 * once with the path from the request line. respond counts the request, looks up its Answer
 * (unknown paths get 404), writes the head and hands the body to sendPieces. sendPieces writes one
 * piece per timer turn, then closes the connection, repeats the body or leaves it open. Sockets
 * left open by silent, stalled or endless answers go into _open so that closeAll can abort them.
 */
#include "integration/update/scripted_http_server.h"

#include <stdexcept>

#include <QTimer>

namespace zovra::testing {
namespace {

QByteArray reasonPhrase(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 302:
      return "Found";
    case 404:
      return "Not Found";
    case 500:
      return "Internal Server Error";
    default:
      // Any status not listed gets this generic reason phrase, which still gives a well-formed
      // status line.
      return "Status";
  }
}

// One paced body transfer: the size of each piece, the gap between pieces, whether to disconnect
// at the end, and the bytes to loop for endless answers.
struct Sending {
  qsizetype pieceSize;
  std::chrono::milliseconds interval;
  bool close;
  // Sent again once the rest is out.
  QByteArray repeat{};
};

// Writes the pieces one after another on later turns, then finishes the connection.
void sendPieces(QPointer<QTcpSocket> socket, QByteArray rest, Sending sending) {
  // QPointer becomes null once the socket is deleted, and closeAll's abort leaves it unconnected;
  // either case ends the sending.
  if (!socket || socket->state() != QAbstractSocket::ConnectedState) return;
  socket->write(rest.left(sending.pieceSize));
  socket->flush();
  rest.remove(0, sending.pieceSize);
  // For an endless answer the whole body is queued again each time it runs out, so the loop ends
  // only when the socket goes away.
  if (rest.isEmpty()) rest = sending.repeat;
  if (!rest.isEmpty()) {
    // With the socket as the timer's context, a pending piece is dropped if the socket is
    // destroyed first.
    QTimer::singleShot(sending.interval, socket, [socket, rest, sending] { sendPieces(socket, rest, sending); });
  } else if (sending.close) {
    socket->disconnectFromHost();
  }
}

}  // namespace

ScriptedHttpServer::ScriptedHttpServer() {
  // Port 0 lets the system choose a free port, which url reads back through serverPort.
  if (!_server.listen(QHostAddress::LocalHost, 0)) throw std::runtime_error("the test HTTP server cannot listen");
  connect(&_server, &QTcpServer::newConnection, this, &ScriptedHttpServer::accept);
}

QString ScriptedHttpServer::url(const QString& path) const {
  return QStringLiteral("http://127.0.0.1:%1%2").arg(_server.serverPort()).arg(path);
}

int ScriptedHttpServer::requests(const QString& path) const {
  const auto found = _requests.find(path);
  return found == _requests.end() ? 0 : found->second;
}

void ScriptedHttpServer::closeAll() {
  for (const auto& socket : _open) {
    if (socket) socket->abort();
  }
  _open.clear();
}

void ScriptedHttpServer::accept() {
  while (QTcpSocket* socket = _server.nextPendingConnection()) {
    socket->setParent(this);
    auto request = std::make_shared<QByteArray>();
    auto answered = std::make_shared<bool>(false);
    // The request buffer and the answered flag live in shared pointers captured by this lambda, so
    // they last as long as the connection; answered stops later bytes from producing a second
    // response.
    connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request, answered] {
      request->append(socket->readAll());
      if (*answered || !request->contains("\r\n\r\n")) return;
      *answered = true;
      // From "GET /appcast.xml HTTP/1.1" the second space-separated word, "/appcast.xml", is the
      // path; a request line with no space is answered as the empty path.
      const QList<QByteArray> requestLine = request->left(request->indexOf("\r\n")).split(' ');
      respond(socket, requestLine.size() > 1 ? QString::fromLatin1(requestLine[1]) : QString());
    });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
  }
}

void ScriptedHttpServer::respond(QTcpSocket* socket, const QString& path) {
  ++_requests[path];
  const auto found = _answers.find(path);
  // An unscripted path is answered with status 404 and the body "not found".
  const Answer answer = found != _answers.end() ? found->second : Answer{404, "not found"};
  if (answer.silent) {
    _open.emplace_back(socket);
    return;
  }
  QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + reasonPhrase(answer.status) + "\r\n";
  head += "Content-Type: application/octet-stream\r\nConnection: close\r\n";
  if (!answer.location.isEmpty()) head += "Location: " + answer.location + "\r\n";
  // An endless body has no end to announce, so it never gets a Content-Length and the client reads
  // until the connection closes.
  if (answer.announceLength && !answer.endless) head += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
  head += "\r\n";
  socket->write(head);

  QByteArray body = answer.body;
  if (answer.stallAfter) body = body.left(*answer.stallAfter);
  // With both limits set, the shorter one decides how much is sent, and stallAfter still keeps the
  // connection open.
  if (answer.closeAfter) body = body.left(*answer.closeAfter);
  if (answer.stallAfter || answer.endless) _open.emplace_back(socket);
  // Ceiling division: a 10-byte body in 3 pieces gives pieces of 4, so 4, 4 and 2 bytes go out;
  // std::max(1, pieces) avoids dividing by zero when pieces is 0 or less.
  const qsizetype pieceSize = std::max<qsizetype>(1, (body.size() + answer.pieces - 1) / std::max(1, answer.pieces));
  if (body.isEmpty()) {
    socket->flush();
    // A stalled answer with nothing left to send keeps the connection open rather than closing it.
    if (!answer.stallAfter) socket->disconnectFromHost();
    return;
  }
  sendPieces(socket, body,
             {pieceSize, answer.pieceInterval, !answer.stallAfter, answer.endless ? body : QByteArray()});
}

}  // namespace zovra::testing
