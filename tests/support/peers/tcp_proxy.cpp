#include "support/peers/tcp_proxy.h"

#include <stdexcept>

namespace zovra::testing {

TcpProxy::TcpProxy(quint16 targetPort) : _targetPort(targetPort) {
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
    auto pair = std::make_shared<Pair>();
    pair->client.reset(incoming);
    incoming->setParent(nullptr);
    pair->server = std::make_unique<QTcpSocket>();
    QTcpSocket* client = pair->client.get();
    QTcpSocket* server = pair->server.get();
    connect(client, &QTcpSocket::readyRead, this, [client, server] { server->write(client->readAll()); });
    connect(server, &QTcpSocket::readyRead, this, [client, server] { client->write(server->readAll()); });
    connect(client, &QTcpSocket::disconnected, server, &QTcpSocket::disconnectFromHost);
    connect(server, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
    server->connectToHost(QHostAddress::LocalHost, _targetPort);
    _pairs.push_back(pair);
  }
}

void TcpProxy::closeAll() {
  for (auto& pair : _pairs) {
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

}  // namespace zovra::testing
