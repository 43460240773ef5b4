#pragma once

#include <chrono>
#include <memory>
#include <vector>

#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>

namespace zovra::testing {

// Forwards connections from a port of its own to a local server, so that a test can fail
// them as a network would: cut them, refuse new ones, hold their bytes without forwarding or
// closing (a silent network), or reset them shortly after they open. Works while the test's
// loop runs.
class TcpProxy : public QObject {
 public:
  explicit TcpProxy(quint16 targetPort);
  ~TcpProxy() override;

  quint16 port() const { return _server.serverPort(); }
  std::string host() const { return "127.0.0.1:" + std::to_string(port()); }

  // Cuts every open connection and refuses new ones until resume().
  void cutAndRefuse();
  void resume();
  // From now on every connection, open or new, keeps what it receives in both directions:
  // nothing is forwarded, nothing is closed.
  void hold();
  // The network comes back, but the connections held so far stay silent for good; new ones pass.
  void abandonHeld();
  // The open connections still forward what the client sends, but keep the server's replies.
  void holdReplies();
  // From now on the server's replies on every connection, open or new, arrive `delay` late, as
  // on a slow network; a zero delay passes them on at once again.
  void delayReplies(std::chrono::milliseconds delay);
  // Each of the next `count` connections is reset `after` it was accepted.
  void resetNextConnections(int count, std::chrono::milliseconds after);

  // The connections accepted and forwarded so far (a client that connected again).
  int acceptedConnections() const { return _accepted; }
  // The connections refused so far: a client that tried again after a cut.
  int refusedConnections() const { return _refused; }
  // The resets that resetNextConnections asked for and that have happened.
  int resetsDone() const { return _resetsDone; }

 private:
  struct Pair {
    std::unique_ptr<QTcpSocket> client;
    std::unique_ptr<QTcpSocket> server;
    bool held = false;
    bool repliesHeld = false;
    std::chrono::milliseconds replyDelay{0};
  };
  void accept();
  void closeAll();

  quint16 _targetPort;
  QTcpServer _server;
  bool _refusing = false;
  bool _holding = false;
  int _resetsLeft = 0;
  std::chrono::milliseconds _resetAfter{0};
  std::chrono::milliseconds _replyDelay{0};
  int _accepted = 0;
  int _refused = 0;
  int _resetsDone = 0;
  std::vector<std::shared_ptr<Pair>> _pairs;
};

}  // namespace zovra::testing
