#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QSocketNotifier>

namespace zovra::host {

// SIGTERM (a desktop that logs out) and SIGINT (Ctrl+C in the terminal) end the process the way
// closing its window does, so that the user is signed out first. The handler only writes the
// signal's number to a pipe; the loop hands it to `onSignal` on its next turn. One at a time:
// the previous handlers come back when it ends.
class TerminationSignals {
 public:
  explicit TerminationSignals(std::function<void(const std::string& signalName)> onSignal);
  ~TerminationSignals();
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

 private:
  std::function<void(const std::string&)> _onSignal;
  std::unique_ptr<QSocketNotifier> _notifier;
};

}  // namespace zovra::host
