#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>

#include <QByteArray>
#include <QObject>
#include <QTcpServer>

#include "async/scheduler.h"
#include "loopback_http/http_request.h"
#include "loopback_http/http_response.h"

class QTcpSocket;

namespace zovra::loopback_http {

// A small HTTP/1.x listener on 127.0.0.1 for what a browser hands back to a sign-in: one
// request per connection, and every answer closes its connection. Anything on this computer
// can reach it, so it stays usable whatever arrives: heads are bounded in size and must arrive
// whole within a time limit, silent connections are dropped after an idle limit, open
// connections are capped (the one idle the longest goes first), requests naming another host
// are refused (DNS rebinding), and when the process is out of descriptors it pauses accepting
// and tries again later. It never logs.
class LoopbackServer : public QObject {
  Q_OBJECT

 public:
  struct Limits {
    std::chrono::milliseconds idle = std::chrono::seconds(5);
    // From the connection's start to its head's end: a browser sends the head in one go.
    std::chrono::milliseconds head = std::chrono::seconds(10);
    std::size_t connections = 16;
    qsizetype headBytes = 16 * 1024;
    std::chrono::milliseconds acceptRetry = std::chrono::milliseconds(500);
  };

  // Decides each well-formed request addressed to this server: an answer to send now, or none
  // to hold the connection for replyHeld(). At most one connection is held at a time.
  using Handler = std::function<std::optional<HttpResponse>(const HttpRequest&)>;

  LoopbackServer(Handler handler, Limits limits);
  explicit LoopbackServer(Handler handler);
  ~LoopbackServer() override;
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  // Listens on 127.0.0.1 at `port` (0: one the system picks). The port, or 0 when it cannot.
  std::uint16_t listen(std::uint16_t port);
  // Stops accepting and drops every connection but the held one.
  void close();

  std::size_t connectionCount() const { return _connections.size(); }

  // Sends `response` on the held connection and begins closing it; false when no connection
  // is held or its client has gone.
  bool replyHeld(const HttpResponse& response);
  // The held connection has closed, answered or not.
  bool heldReplyFinished() const { return _heldFinished; }

 signals:
  // The held connection closed, answered or not; once per held connection.
  void heldReplyEnded();

 private:
  enum class Phase { reading, held, answered };

  struct Connection {
    QTcpSocket* socket = nullptr;
    QByteArray head;
    Phase phase = Phase::reading;
    std::uint64_t lastActive = 0;
    async::Timer idleLimit;
    async::Timer headLimit;
  };

  void acceptPending();
  void pauseAccepting();
  void resumeAccepting();
  void read(std::uint64_t id);
  void decide(std::uint64_t id, const QByteArray& head);
  void answer(std::uint64_t id, const HttpResponse& response);
  void touch(std::uint64_t id);
  void dropIfStillReading(std::uint64_t id);
  void dropOldestIdle();
  void drop(std::uint64_t id);
  void forget(std::uint64_t id);
  bool namesThisServer(const std::optional<QByteArray>& host) const;

  Handler _handler;
  Limits _limits;
  QTcpServer _server;
  std::uint16_t _port = 0;
  std::map<std::uint64_t, Connection> _connections;
  std::uint64_t _lastId = 0;
  std::uint64_t _activity = 0;
  std::uint64_t _held = 0;  // 0: none
  bool _heldFinished = false;
  bool _acceptPaused = false;
  async::Timer _acceptRetry;
};

}  // namespace zovra::loopback_http
