#include "host/linux/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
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

std::optional<sockaddr_un> socketAddress(const QString& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const QByteArray encoded = QFile::encodeName(path);
  if (encoded.size() >= static_cast<qsizetype>(sizeof(address.sun_path))) return std::nullopt;
  std::memcpy(address.sun_path, encoded.constData(), static_cast<size_t>(encoded.size()));
  return address;
}

// Waits until `socket` can be read, at most until `elapsed` reaches the answer's limit.
bool waitForReadable(int socket, const QElapsedTimer& elapsed) {
  for (;;) {
    const qint64 left = kAnswerLimitMilliseconds - elapsed.elapsed();
    if (left <= 0) return false;
    pollfd wanted{socket, POLLIN, 0};
    const int ready = ::poll(&wanted, 1, static_cast<int>(left));
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return false;
  }
}

// Sends the request and waits for the answer; false when the running copy does not take it.
bool askToComeForward(int socket, const QElapsedTimer& elapsed) {
  if (::send(socket, kRequest.constData(), static_cast<size_t>(kRequest.size()), MSG_NOSIGNAL) != kRequest.size()) {
    return false;
  }
  QByteArray answer;
  char buffer[16];
  while (answer.size() < kAnswer.size()) {
    if (!waitForReadable(socket, elapsed)) return false;
    const ssize_t read = ::recv(socket, buffer, sizeof buffer, 0);
    if (read <= 0 && !(read < 0 && errno == EINTR)) return false;
    if (read > 0) answer.append(buffer, read);
  }
  return answer.startsWith(kAnswer);
}

// One connected, blocking socket to the running copy, or -1 while it does not listen yet.
int connectTo(const sockaddr_un& address) {
  const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (socket < 0) return -1;
  if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(socket);
    return -1;
  }
  return socket;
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
      _socketPath(runtimeFile(key + QStringLiteral(".socket"))) {}

SingleInstance::~SingleInstance() {
  if (_listening >= 0) {
    _incoming.reset();
    ::close(_listening);
    ::unlink(QFile::encodeName(_socketPath).constData());
  }
  // Lets go of the lock; the file stays, as a later copy would only make it again.
  if (_lockFile >= 0) ::close(_lockFile);
}

bool SingleInstance::claim() {
  if (!lock()) return false;
  qputenv(kStartedByVariable, QByteArray::number(QCoreApplication::applicationPid()));
  return true;
}

// The lock is the kernel's lock on the open file, held for as long as the copy runs: a copy that
// ends, however it ends, lets go of it, so no lock is ever stale. The file names the process.
bool SingleInstance::lock() {
  _lockFile = ::open(QFile::encodeName(_lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (_lockFile >= 0 && takeLock()) return true;
  if (_lockFile >= 0 && errno == EWOULDBLOCK) {
    bool isNumber = false;
    const qint64 startedBy = qEnvironmentVariable(kStartedByVariable).toLongLong(&isNumber);
    if (!isNumber || runningProcess() != startedBy) return false;
    // It ends a moment after it started this copy, and then lets go of the lock.
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < kSuccessionLimitMilliseconds) {
      QThread::msleep(20);
      if (takeLock()) return true;
    }
    return false;
  }
  console::printLine("Zovra cannot tell whether another copy runs on this display: the lock file " +
                     _lockPath.toStdString() + " cannot be made (" + std::strerror(errno) + "). This copy runs.");
  return true;
}

bool SingleInstance::takeLock() {
  if (::flock(_lockFile, LOCK_EX | LOCK_NB) != 0) return false;
  // Written over the last copy's number, then cut to length: a reader never sees an empty file.
  const QByteArray process = QByteArray::number(QCoreApplication::applicationPid()) + '\n';
  if (::pwrite(_lockFile, process.constData(), static_cast<size_t>(process.size()), 0) == process.size()) {
    (void)::ftruncate(_lockFile, process.size());
  }
  return true;
}

void SingleInstance::serve(std::function<void()> bringForward) {
  const auto unreachable = [](const std::string& reason) {
    console::printLine("A copy of Zovra started later cannot reach this one: " + reason);
  };
  const std::optional<sockaddr_un> address = socketAddress(_socketPath);
  if (!address) return unreachable("the socket's path " + _socketPath.toStdString() + " is too long.");
  // Only a copy that has ended can have left it: this one holds the lock.
  ::unlink(address->sun_path);
  _listening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (_listening < 0 || ::bind(_listening, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0 ||
      ::chmod(address->sun_path, S_IRUSR | S_IWUSR) != 0 || ::listen(_listening, SOMAXCONN) != 0) {
    const std::string reason = std::strerror(errno);
    if (_listening >= 0) ::close(_listening);
    _listening = -1;
    return unreachable(reason + " (" + _socketPath.toStdString() + ").");
  }
  _bringForward = std::move(bringForward);
  _incoming = std::make_unique<QSocketNotifier>(_listening, QSocketNotifier::Read);
  QObject::connect(_incoming.get(), &QSocketNotifier::activated, _incoming.get(), [this] {
    int connection = -1;
    while ((connection = ::accept4(_listening, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK)) >= 0) {
      answer(connection);
    }
  });
}

// Reads the request as it comes, without holding the loop; the connection ends after one.
void SingleInstance::answer(int connection) {
  auto* readable = new QSocketNotifier(connection, QSocketNotifier::Read, _incoming.get());
  auto received = std::make_shared<QByteArray>();
  QObject::connect(readable, &QSocketNotifier::activated, readable, [this, readable, connection, received] {
    char buffer[16];
    const ssize_t read = ::recv(connection, buffer, sizeof buffer, 0);
    if (read < 0 && (errno == EAGAIN || errno == EINTR)) return;
    if (read > 0) received->append(buffer, read);
    if (read > 0 && received->size() < kRequest.size()) return;
    if (received->startsWith(kRequest)) {
      _bringForward();
      ::send(connection, kAnswer.constData(), static_cast<size_t>(kAnswer.size()), MSG_NOSIGNAL);
    }
    readable->setEnabled(false);
    ::close(connection);
    readable->deleteLater();
  });
}

std::optional<qint64> SingleInstance::runningProcess() const {
  char text[32] = {};
  if (_lockFile < 0 || ::pread(_lockFile, text, sizeof text - 1, 0) <= 0) return std::nullopt;
  bool isNumber = false;
  const qint64 process = QByteArray(text).split('\n').value(0).toLongLong(&isNumber);
  if (!isNumber) return std::nullopt;
  return process;
}

int SingleInstance::handOverToRunningCopy() {
  const std::optional<qint64> process = runningProcess();
  const std::string running = "Zovra is already running for this user on this display" +
                              (process ? " (process " + std::to_string(*process) + ")" : std::string());
  QElapsedTimer elapsed;
  elapsed.start();
  bool answered = false;
  const std::optional<sockaddr_un> address = socketAddress(_socketPath);
  // The running copy may have taken the lock and not yet be listening.
  while (address && !answered && elapsed.elapsed() < kAnswerLimitMilliseconds) {
    const int socket = connectTo(*address);
    if (socket >= 0) {
      answered = askToComeForward(socket, elapsed);
      ::close(socket);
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
