/*
 * Finds free loopback ports, retries peer starts that end early, and runs a peer server as leader
 * of a new session. A peer counts as ready once its merged stdout and stderr show a given text.
 * Stopping signals the whole process group until no member remains. `_group` holds the leader's
 * pid, which is also the group id, and 0 means nothing to stop. That makes `stop()` a no-op when
 * repeated, so the destructor can call it after a failed start.
 */
#include "support/peers/peer_process.h"

#include <csignal>
#include <stdexcept>
#include <sys/prctl.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QTcpServer>
#include <QThread>

namespace zovra::testing {

quint16 freeTcpPort() {
  QTcpServer server;
  // The listening socket closes when `server` goes out of scope, releasing the port for the peer
  // to bind.
  if (!server.listen(QHostAddress::LocalHost, 0)) throw std::runtime_error("no free TCP port on 127.0.0.1");
  return server.serverPort();
}

void startOnFreePorts(const std::function<void()>& start) {
  constexpr int kAttempts = 4;
  // With kAttempts 4, attempts 1 to 3 swallow PeerExitedEarly and attempt 4 rethrows it; any other
  // exception passes through at once.
  for (int attempt = 1;; ++attempt) {
    try {
      start();
      return;
    } catch (const PeerExitedEarly&) {
      if (attempt == kAttempts) throw;
    }
  }
}

PeerProcess::PeerProcess(QString program, QStringList arguments, QProcessEnvironment environment,
                         QString workingDirectory)
    : _program(std::move(program)),
      _arguments(std::move(arguments)),
      _environment(environment.isEmpty() ? QProcessEnvironment::systemEnvironment() : std::move(environment)),
      _workingDirectory(std::move(workingDirectory)) {}

PeerProcess::~PeerProcess() {
  stop();
}

void PeerProcess::start(const QString& readyText, std::chrono::seconds timeout) {
  _process.setProgram(_program);
  _process.setArguments(_arguments);
  _process.setProcessEnvironment(_environment);
  if (!_workingDirectory.isEmpty()) _process.setWorkingDirectory(_workingDirectory);
  _process.setProcessChannelMode(QProcess::MergedChannels);
  // Runs in the child before exec: setsid makes it leader of a new group that `kill(-group)`
  // reaches along with its descendants, and PR_SET_PDEATHSIG kills it when its parent dies.
  _process.setChildProcessModifier([] {
    ::setsid();
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  });
  _process.start();
  if (!_process.waitForStarted()) {
    throw std::runtime_error("cannot start " + _program.toStdString() + ": " + _process.errorString().toStdString());
  }
  _group = _process.processId();

  QByteArray output;
  QElapsedTimer elapsed;
  elapsed.start();
  while (!output.contains(readyText.toUtf8())) {
    const auto left = std::chrono::milliseconds(timeout).count() - elapsed.elapsed();
    if (_process.state() == QProcess::NotRunning) {
      output += _process.readAll();
      // Stopping before throwing leaves no stray group behind after a failed start.
      stop();
      throw PeerExitedEarly(_program.toStdString() + " ended before it was ready:\n" + output.toStdString());
    }
    if (left <= 0) {
      stop();
      throw std::runtime_error(_program.toStdString() + " did not become ready:\n" + output.toStdString());
    }
    // Waits at most 500 ms a round, so an exit or the deadline is noticed soon after it happens.
    _process.waitForReadyRead(static_cast<int>(std::min<qint64>(left, 500)));
    output += _process.readAll();
  }
}

void PeerProcess::stop() {
  if (_group <= 0) return;
  ::kill(static_cast<pid_t>(-_group), SIGTERM);
  QElapsedTimer elapsed;
  elapsed.start();
  // Signal 0 only tests whether any group member is left; from 10 seconds on, each round sends
  // SIGKILL.
  while (::kill(static_cast<pid_t>(-_group), 0) == 0) {
    if (elapsed.elapsed() > 10000) ::kill(static_cast<pid_t>(-_group), SIGKILL);
    _process.waitForFinished(50);
    QThread::msleep(20);
  }
  // Reaps the leader so that QProcess records its end.
  _process.waitForFinished(1000);
  _group = 0;
}

}  // namespace zovra::testing
