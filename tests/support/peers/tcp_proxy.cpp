/*
 * Forwards each accepted local connection to the target port through a Pair of sockets kept in
 * _pairs, with switches that make the traffic fail as a network would. The proxy-wide settings
 * (_holding, _replyDelay, _resetsLeft) are copied into each Pair when it is accepted, and the
 * setters also change the open pairs, except abandonHeld, which leaves them held for good. It all
 * runs on the test's event loop. Signal lambdas reach a Pair by raw pointer while _pairs keeps it
 * alive.
 */
#include "support/peers/tcp_proxy.h"

#include <stdexcept>

#include <QTimer>

namespace zovra::testing {

TcpProxy::TcpProxy(quint16 targetPort) : _targetPort(targetPort) {
  // Port 0 lets the system pick a free port, which port() reads back.
  if (!_server.listen(QHostAddress::LocalHost, 0)) throw std::runtime_error("the proxy cannot listen");
  connect(&_server, &QTcpServer::newConnection, this, &TcpProxy::accept);
}

TcpProxy::~TcpProxy() {
  closeAll();
}

void TcpProxy::accept() {
  while (QTcpSocket* incoming = _server.nextPendingConnection()) {
    if (_refusing) {
      ++_refused;
      incoming->abort();
      incoming->deleteLater();
      continue;
    }
    ++_accepted;
    auto pair = std::make_shared<Pair>();
    // The server made the socket its child, so clearing the parent leaves the unique_ptr as its
    // only owner.
    pair->client.reset(incoming);
    incoming->setParent(nullptr);
    pair->server = std::make_unique<QTcpSocket>();
    pair->held = _holding;
    pair->replyDelay = _replyDelay;
    Pair* raw = pair.get();
    // A held connection keeps what arrives in the sockets' buffers and passes on nothing, not
    // even a close: the silent network in between drops everything.
    connect(raw->client.get(), &QTcpSocket::readyRead, this, [raw] {
      if (!raw->held) raw->server->write(raw->client->readAll());
    });
    connect(raw->server.get(), &QTcpSocket::readyRead, this, [raw] {
      if (raw->held || raw->repliesHeld) return;
      if (raw->replyDelay.count() == 0) {
        raw->client->write(raw->server->readAll());
        return;
      }
      // Timers of one length fire in the order they were started: the bytes keep their order.
      QTimer::singleShot(raw->replyDelay, Qt::PreciseTimer, raw->client.get(),
                         [client = raw->client.get(), bytes = raw->server->readAll()] { client->write(bytes); });
    });
    connect(raw->client.get(), &QTcpSocket::disconnected, this, [raw] {
      if (!raw->held) raw->server->disconnectFromHost();
    });
    connect(raw->server.get(), &QTcpSocket::disconnected, this, [raw] {
      if (!raw->held) raw->client->disconnectFromHost();
    });
    raw->server->connectToHost(QHostAddress::LocalHost, _targetPort);
    if (_resetsLeft > 0) {
      --_resetsLeft;
      std::weak_ptr<Pair> weak = pair;
      // The weak pointer skips a pair that closeAll has already dropped, so _resetsDone counts
      // only resets that hit a live connection.
      QTimer::singleShot(_resetAfter, this, [this, weak] {
        if (auto reset = weak.lock()) {
          reset->client->abort();
          reset->server->abort();
          ++_resetsDone;
        }
      });
    }
    _pairs.push_back(pair);
  }
}

void TcpProxy::closeAll() {
  for (auto& pair : _pairs) {
    // Disconnecting first keeps the aborts below from reaching the forwarding lambdas.
    pair->client->disconnect(this);
    pair->server->disconnect(this);
    pair->client->abort();
    pair->server->abort();
  }
  _pairs.clear();
}

void TcpProxy::cutAndRefuse() {
  _refusing = true;
  closeAll();
}

void TcpProxy::resume() {
  _refusing = false;
}

void TcpProxy::hold() {
  _holding = true;
  for (auto& pair : _pairs) pair->held = true;
}

void TcpProxy::abandonHeld() {
  // Only new pairs see this; open ones keep held set.
  _holding = false;
}

void TcpProxy::holdReplies() {
  // There is no proxy-wide flag here, so connections accepted later still forward replies.
  for (auto& pair : _pairs) pair->repliesHeld = true;
}

void TcpProxy::delayReplies(std::chrono::milliseconds delay) {
  _replyDelay = delay;
  for (auto& pair : _pairs) pair->replyDelay = delay;
}

void TcpProxy::resetNextConnections(int count, std::chrono::milliseconds after) {
  _resetsLeft = count;
  _resetAfter = after;
}

}  // namespace zovra::testing
