#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QSocketNotifier>
#include <QString>

namespace zovra::host {

// One copy of the application for a user on a display: two would fight over the global hot
// keys and write one log. The copy that runs holds a lock file and listens on a local socket,
// both in the user's runtime folder and named after the display; a copy started meanwhile asks
// it, over the socket, to bring its window forward, and ends. The socket is a plain Unix one:
// Qt's network module (and the Kerberos libraries it links) is not needed to show a window.
class SingleInstance {
 public:
  // The lock's and the socket's name for the display named `display` (DISPLAY; its screen
  // number left out): "zovra-display-_1" for ":1".
  static QString keyFor(const QString& display);

  explicit SingleInstance(const QString& key);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // Names, in the environment that a copy passes on to what it starts, the copy that started
  // it: one started to take its place (a restart, an update) waits for it to end instead of
  // handing over to it.
  static constexpr const char* kStartedByVariable = "ZOVRA_STARTED_BY_PROCESS";

  // Whether this copy is the one to run: it holds the lock now. A copy that the running one
  // started waits for that one to end. A runtime folder that takes no lock leaves it to run,
  // as the console says. The copy that runs names itself in kStartedByVariable.
  bool claim();

  // In the copy that runs: `bringForward` is called each time a later copy starts.
  void serve(std::function<void()> bringForward);

  // In a copy that is not to run: asks the running one to bring its window forward, says so on
  // the console, and gives the exit code (0 once the running copy has answered).
  int handOverToRunningCopy();

 private:
  std::optional<qint64> runningProcess() const;
  bool lock();
  bool takeLock();
  void answer(int connection);

  QString _lockPath;
  QString _socketPath;
  int _lockFile = -1;
  int _listening = -1;
  std::unique_ptr<QSocketNotifier> _incoming;
  std::function<void()> _bringForward;
};

}  // namespace zovra::host
