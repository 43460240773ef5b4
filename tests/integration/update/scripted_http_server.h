#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

namespace zovra::testing {

// An HTTP/1.1 server on 127.0.0.1 that answers each path as scripted, down to the bytes: with or
// without a length, in pieces, cut off, or stalled with the connection left open. Paths not
// scripted get 404. One request per connection.
class ScriptedHttpServer : public QObject {
 public:
  struct Answer {
    int status = 200;
    QByteArray body{};
    bool announceLength = true;
    // The body goes out in this many pieces, `pieceInterval` apart.
    int pieces = 1;
    // Only this much of the body is sent; the connection is then closed.
    std::optional<qsizetype> closeAfter{};
    // Only this much of the body is sent; the connection then stays open and silent.
    std::optional<qsizetype> stallAfter{};
    // Not even the head is sent: the connection stays open and silent.
    bool silent = false;
    // Sent as the Location header (for redirects).
    QByteArray location{};
    std::chrono::milliseconds pieceInterval{5};
    // The body is sent again and again, without a length, until the client goes away.
    bool endless = false;
  };

  ScriptedHttpServer();

  QString url(const QString& path) const;
  void answer(const QString& path, Answer answer) { _answers[path] = std::move(answer); }
  int requests(const QString& path) const;
  // Ends the stalled and silent connections.
  void closeAll();

 private:
  void accept();
  void respond(QTcpSocket* socket, const QString& path);

  QTcpServer _server;
  std::map<QString, Answer> _answers;
  std::map<QString, int> _requests;
  std::vector<QPointer<QTcpSocket>> _open;
};

}  // namespace zovra::testing
