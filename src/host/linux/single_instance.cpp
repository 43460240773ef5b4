#include "host/linux/single_instance.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include "console/console.h"

namespace zovra::host {
namespace {

const QByteArray kRequest = "forward\n";
const QByteArray kAnswer = "done\n";
constexpr int kAnswerLimitMilliseconds = 5000;
// How long a restarted copy waits for the one it replaces to end.
constexpr int kSuccessionLimitMilliseconds = 20000;

QString runtimeFile(const QString& name) {
  // The user's own folder (XDG_RUNTIME_DIR, else one Qt makes for the user alone).
  return QDir(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)).filePath(name);
}

// Sends the request and waits for the answer; false when the running copy does not take it.
bool askToComeForward(QLocalSocket& socket, const QElapsedTimer& elapsed) {
  socket.write(kRequest);
  if (!socket.waitForBytesWritten(kAnswerLimitMilliseconds)) return false;
  while (socket.bytesAvailable() < kAnswer.size()) {
    const qint64 left = kAnswerLimitMilliseconds - elapsed.elapsed();
    if (left <= 0 || !socket.waitForReadyRead(static_cast<int>(left))) return false;
  }
  return socket.read(kAnswer.size()) == kAnswer;
}

}  // namespace

QString SingleInstance::keyFor(const QString& display) {
  QString name = display;
  // ":1.0" and ":1" are one display.
  name.replace(QRegularExpression(QStringLiteral(R"((:\d+)\.\d+$)")), QStringLiteral("\\1"));
  name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9-]")), QStringLiteral("_"));
  return QStringLiteral("zovra-display-") + name;
}

SingleInstance::SingleInstance(const QString& key)
    : _lockPath(runtimeFile(key + QStringLiteral(".lock"))),
      _socketPath(runtimeFile(key + QStringLiteral(".socket"))),
      _lock(_lockPath) {
  // Held for as long as the copy runs: only a copy that has ended leaves a stale lock.
  _lock.setStaleLockTime(0);
}

SingleInstance::~SingleInstance() {
  if (_server) _server->close();
}

bool SingleInstance::claim() {
  if (!lock()) return false;
  qputenv(kStartedByVariable, QByteArray::number(QCoreApplication::applicationPid()));
  return true;
}

bool SingleInstance::lock() {
  if (_lock.tryLock(0)) return true;
  if (_lock.error() == QLockFile::LockFailedError) {
    bool isNumber = false;
    const qint64 startedBy = qEnvironmentVariable(kStartedByVariable).toLongLong(&isNumber);
    if (!isNumber || runningProcess() != startedBy) return false;
    // It ends a moment after it started this copy, and then lets go of the lock.
    return _lock.tryLock(kSuccessionLimitMilliseconds);
  }
  console::printLine("Zovra cannot tell whether another copy runs on this display: the lock file " +
                     _lockPath.toStdString() + " cannot be made. This copy runs.");
  return true;
}

void SingleInstance::serve(std::function<void()> bringForward) {
  // Only a copy that has ended can have left it: this one holds the lock.
  QLocalServer::removeServer(_socketPath);
  _server = std::make_unique<QLocalServer>();
  _server->setSocketOptions(QLocalServer::UserAccessOption);
  if (!_server->listen(_socketPath)) {
    console::printLine("A copy of Zovra started later cannot reach this one: " + _server->errorString().toStdString());
    return;
  }
  QLocalServer* server = _server.get();
  QObject::connect(server, &QLocalServer::newConnection, server, [server, bringForward = std::move(bringForward)] {
    while (QLocalSocket* socket = server->nextPendingConnection()) {
      QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, bringForward] {
        if (socket->bytesAvailable() < kRequest.size()) return;
        if (socket->read(kRequest.size()) == kRequest) {
          bringForward();
          socket->write(kAnswer);
          socket->flush();
        }
        socket->disconnectFromServer();
      });
    }
  });
}

std::optional<qint64> SingleInstance::runningProcess() const {
  qint64 process = 0;
  QString host;
  QString application;
  if (!_lock.getLockInfo(&process, &host, &application)) return std::nullopt;
  return process;
}

int SingleInstance::handOverToRunningCopy() {
  const std::optional<qint64> process = runningProcess();
  const std::string running = "Zovra is already running for this user on this display" +
                              (process ? " (process " + std::to_string(*process) + ")" : std::string());
  QElapsedTimer elapsed;
  elapsed.start();
  bool answered = false;
  // The running copy may have taken the lock and not yet be listening.
  while (!answered && elapsed.elapsed() < kAnswerLimitMilliseconds) {
    QLocalSocket socket;
    socket.connectToServer(_socketPath);
    if (socket.waitForConnected(500)) {
      answered = askToComeForward(socket, elapsed);
      break;
    }
    QThread::msleep(100);
  }
  if (answered) {
    console::printLine(running + ": its window was brought forward, and this copy ends.");
    return 0;
  }
  console::printLine(running + ", but it did not answer within " + std::to_string(kAnswerLimitMilliseconds / 1000) +
                     " s. This copy ends: close the running copy (or end its process if it hangs), then start Zovra "
                     "again.");
  return 1;
}

}  // namespace zovra::host
