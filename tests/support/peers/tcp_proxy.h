#pragma once

#include <memory>
#include <vector>

#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>

namespace zovra::testing {

// Forwards connections from a port of its own to a local server, so that a test can cut
// them as a network failure would. Works while the test's loop runs.
class TcpProxy : public QObject {
 public:
  explicit TcpProxy(quint16 targetPort);
  ~TcpProxy() override;

  quint16 port() const { return _server.serverPort(); }
  std::string host() const { return "127.0.0.1:" + std::to_string(port()); }

  // Cuts every open connection and refuses new ones until resume().
  void cutAndRefuse();
  void resume();
  // The connections refused so far: a client that tried again after a cut.
  int refusedConnections() const { return _refused; }

 private:
  struct Pair {
    std::unique_ptr<QTcpSocket> client;
    std::unique_ptr<QTcpSocket> server;
  };
  void accept();
  void closeAll();

  quint16 _targetPort;
  QTcpServer _server;
  bool _refusing = false;
  int _refused = 0;
  std::vector<std::shared_ptr<Pair>> _pairs;
};

}  // namespace zovra::testing
