#pragma once

#include <chrono>
#include <functional>
#include <stdexcept>

#include <QProcess>
#include <QString>
#include <QStringList>

namespace zovra::testing {

// A free TCP port on 127.0.0.1, as the system assigns it. It is free only now: another
// process may take it before the peer binds it, so peers start through startOnFreePorts.
quint16 freeTcpPort();

// A peer that ended before it was ready, as one does when its port was taken.
class PeerExitedEarly : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Runs `start`, which takes its ports from freeTcpPort; when the peer ends before it is
// ready (its port taken in between), starts it again on new ports, a few times.
void startOnFreePorts(const std::function<void()>& start);

// A local peer server for a test suite, run in its own process group so that stopping it
// ends its children as well; it also dies with the test process.
class PeerProcess {
 public:
  PeerProcess(QString program, QStringList arguments, QProcessEnvironment environment = {},
              QString workingDirectory = {});
  ~PeerProcess();
  PeerProcess(const PeerProcess&) = delete;
  PeerProcess& operator=(const PeerProcess&) = delete;

  // Starts the peer and waits until its output shows `readyText`; throws PeerExitedEarly or
  // std::runtime_error (not ready in time) with the output so far.
  void start(const QString& readyText, std::chrono::seconds timeout);
  // Ends the whole process group and waits until every member is gone.
  void stop();

 private:
  QString _program;
  QStringList _arguments;
  QProcessEnvironment _environment;
  QString _workingDirectory;
  QProcess _process;
  qint64 _group = 0;
};

}  // namespace zovra::testing
