#pragma once

#include <chrono>

#include <QProcess>
#include <QString>
#include <QStringList>

namespace zovra::testing {

// A free TCP port on 127.0.0.1, as the system assigns it.
quint16 freeTcpPort();

// A local peer server for a test suite, run in its own process group so that stopping it
// ends its children as well; it also dies with the test process.
class PeerProcess {
 public:
  PeerProcess(QString program, QStringList arguments, QProcessEnvironment environment = {},
              QString workingDirectory = {});
  ~PeerProcess();
  PeerProcess(const PeerProcess&) = delete;
  PeerProcess& operator=(const PeerProcess&) = delete;

  // Starts the peer and waits until its output shows `readyText`; throws std::runtime_error
  // with the output so far when it does not in time.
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
