#include "loopback_http/loopback_server.h"

#include <vector>

#include <QPointer>
#include <QTcpSocket>

#include "async/loop.h"

namespace zovra::loopback_http {

namespace {

const QByteArray kHeadEnd = "\r\n\r\n";

// Runs `action` on a later turn while `server` lives: a timer's action must not end the
// timer it runs in.
void later(LoopbackServer* server, std::function<void(LoopbackServer&)> action) {
  async::postToLoop([guard = QPointer<LoopbackServer>(server), action = std::move(action)] {
    if (guard) action(*guard);
  });
}

}  // namespace

LoopbackServer::LoopbackServer(Handler handler, Limits limits) : _handler(std::move(handler)), _limits(limits) {
  connect(&_server, &QTcpServer::newConnection, this, &LoopbackServer::acceptPending);
  connect(&_server, &QTcpServer::acceptError, this, &LoopbackServer::pauseAccepting);
}

LoopbackServer::LoopbackServer(Handler handler) : LoopbackServer(std::move(handler), Limits{}) {}

LoopbackServer::~LoopbackServer() {
  // The sockets are children and close after this body; nothing of theirs may reach us then.
  for (auto& [id, connection] : _connections) connection.socket->disconnect(this);
  _connections.clear();
}

std::uint16_t LoopbackServer::listen(std::uint16_t port) {
  if (!_server.listen(QHostAddress::LocalHost, port)) return 0;
  _port = _server.serverPort();
  return _port;
}

void LoopbackServer::close() {
  _server.close();
  _acceptPaused = false;
  _acceptRetry.cancel();
  std::vector<std::uint64_t> ids;
  for (const auto& [id, connection] : _connections)
    if (id != _held) ids.push_back(id);
  for (const std::uint64_t id : ids) drop(id);
}

void LoopbackServer::acceptPending() {
  while (QTcpSocket* socket = _server.nextPendingConnection()) {
    if (_connections.size() >= _limits.connections) dropOldestIdle();
    if (_connections.size() >= _limits.connections) {
      socket->abort();
      socket->deleteLater();
      continue;
    }
    const std::uint64_t id = ++_lastId;
    socket->setParent(this);
    // Bounds what one connection can make us keep: never more than a head's worth.
    socket->setReadBufferSize(_limits.headBytes);
    Connection& connection = _connections[id];
    connection.socket = socket;
    // A client that sends a byte now and then is never idle; its head still has to end.
    connection.headLimit = async::scheduler().callAfter(_limits.head, [this, id] {
      later(this, [id](LoopbackServer& server) { server.dropIfStillReading(id); });
    });
    connect(socket, &QTcpSocket::readyRead, this, [this, id] { read(id); });
    connect(socket, &QAbstractSocket::disconnected, this, [this, id] { forget(id); });
    touch(id);
  }
}

// Qt has stopped accepting after a failed accept, typically for want of descriptors; resuming
// at once would fail again in a busy loop. Accepting resumes once one of our connections has
// closed or after a while, whichever comes first.
void LoopbackServer::pauseAccepting() {
  if (!_server.isListening()) return;
  _acceptPaused = true;
  _acceptRetry = async::scheduler().callAfter(
      _limits.acceptRetry, [this] { later(this, [](LoopbackServer& server) { server.resumeAccepting(); }); });
}

void LoopbackServer::resumeAccepting() {
  if (!_acceptPaused) return;
  _acceptPaused = false;
  _acceptRetry.cancel();
  if (_server.isListening()) _server.resumeAccepting();
}

void LoopbackServer::read(std::uint64_t id) {
  const auto found = _connections.find(id);
  if (found == _connections.end() || found->second.phase != Phase::reading) return;
  Connection& connection = found->second;
  const qsizetype searchFrom = std::max<qsizetype>(0, connection.head.size() - (kHeadEnd.size() - 1));
  connection.head += connection.socket->readAll();
  touch(id);
  const qsizetype headEnd = connection.head.indexOf(kHeadEnd, searchFrom);
  // What arrived counts, whether or not the head has ended with it.
  const bool tooLarge = headEnd < 0 ? connection.head.size() >= _limits.headBytes
                                    : headEnd + kHeadEnd.size() > _limits.headBytes;
  if (tooLarge) {
    connection.head.clear();
    answer(id, HttpResponse::refusal("431 Request Header Fields Too Large"));
    return;
  }
  if (headEnd < 0) return;
  const QByteArray head = connection.head.left(headEnd);
  connection.head = QByteArray();
  decide(id, head);
}

void LoopbackServer::decide(std::uint64_t id, const QByteArray& head) {
  const std::optional<HttpRequest> request = HttpRequest::parse(head);
  if (!request) {
    answer(id, HttpResponse::refusal("400 Bad Request"));
    return;
  }
  const std::optional<QByteArray> host = request->header("host");
  if (!namesThisServer(host)) {
    answer(id, HttpResponse::refusal(host ? "421 Misdirected Request" : "400 Bad Request"));
    return;
  }
  std::optional<HttpResponse> response = _handler(*request);
  const auto found = _connections.find(id);
  if (found == _connections.end()) return;
  if (response) {
    answer(id, *response);
  } else if (_held != 0 && !_heldFinished) {
    answer(id, HttpResponse::refusal("503 Service Unavailable"));
  } else {
    found->second.phase = Phase::held;
    found->second.idleLimit.cancel();
    _held = id;
    _heldFinished = false;
  }
}

bool LoopbackServer::replyHeld(const HttpResponse& response) {
  const auto found = _connections.find(_held);
  if (found == _connections.end() || found->second.phase != Phase::held) return false;
  answer(_held, response);
  return true;
}

void LoopbackServer::answer(std::uint64_t id, const HttpResponse& response) {
  Connection& connection = _connections.at(id);
  connection.phase = Phase::answered;
  // A client that does not take its answer is dropped like a silent one.
  touch(id);
  QTcpSocket* socket = connection.socket;
  socket->write(response.serialized());
  socket->disconnectFromHost();  // may close at once and forget the connection
}

void LoopbackServer::touch(std::uint64_t id) {
  Connection& connection = _connections.at(id);
  connection.lastActive = ++_activity;
  connection.idleLimit = async::scheduler().callAfter(
      _limits.idle, [this, id] { later(this, [id](LoopbackServer& server) { server.drop(id); }); });
}

void LoopbackServer::dropIfStillReading(std::uint64_t id) {
  const auto found = _connections.find(id);
  if (found != _connections.end() && found->second.phase == Phase::reading) drop(id);
}

void LoopbackServer::dropOldestIdle() {
  auto oldest = _connections.end();
  for (auto it = _connections.begin(); it != _connections.end(); ++it) {
    if (it->first == _held) continue;
    if (oldest == _connections.end() || it->second.lastActive < oldest->second.lastActive) oldest = it;
  }
  if (oldest != _connections.end()) drop(oldest->first);
}

void LoopbackServer::drop(std::uint64_t id) {
  const auto found = _connections.find(id);
  if (found == _connections.end()) return;
  QTcpSocket* socket = found->second.socket;
  forget(id);
  socket->abort();
}

void LoopbackServer::forget(std::uint64_t id) {
  const auto found = _connections.find(id);
  if (found == _connections.end()) return;
  QTcpSocket* socket = found->second.socket;
  _connections.erase(found);
  socket->disconnect(this);
  socket->deleteLater();
  resumeAccepting();  // a descriptor is free again
  if (id == _held) {
    _heldFinished = true;
    emit heldReplyEnded();
  }
}

bool LoopbackServer::namesThisServer(const std::optional<QByteArray>& host) const {
  if (!host) return false;
  const QByteArray port = ':' + QByteArray::number(_port);
  const QByteArray name = host->toLower();
  return name == "127.0.0.1" + port || name == "localhost" + port;
}

}  // namespace zovra::loopback_http
