#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include <QDateTime>
#include <QProcessEnvironment>

#include "plugins/relaunch/relaunch_plugin.h"

namespace zovra::app {

// How often the last-resort error handlers may restart the application: at most three times
// within two minutes, so that an error that comes back at every start does not restart it for
// ever. The count survives the restarts: each relaunch hands the times of the recent restarts
// to the new process in one environment variable.
class RestartBudget {
 public:
  static constexpr int kMostRestarts = 3;
  static constexpr std::chrono::minutes kWindow{2};
  // Milliseconds since the epoch of the recent restarts, comma-separated.
  static constexpr const char* kEnvironmentVariable = "ZOVRA_RECENT_RESTARTS";

  // The restarts handed down to this process; an absent entry, or one that cannot be read,
  // counts as none.
  static RestartBudget fromEnvironment(
      const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

  RestartBudget() = default;
  explicit RestartBudget(std::vector<QDateTime> restarts) : _restarts(std::move(restarts)) {}

  bool allowsRestartAt(const QDateTime& now) const;

  // What the relaunched process's environment gets when the application restarts at `now`:
  // the recent restarts and this one.
  plugins::RelaunchEnvironment relaunchEnvironmentAt(const QDateTime& now) const;

  // For a relaunch the user asks for (the error screen's "Try Again"): the count starts afresh.
  static plugins::RelaunchEnvironment freshStartEnvironment();

 private:
  std::vector<QDateTime> recentAt(const QDateTime& now) const;

  std::vector<QDateTime> _restarts;
};

enum class RestartDecision {
  restartNow,
  // A recording runs or a task holds audio that has not been sent: the restart waits.
  afterConsultation,
  // The budget is spent: the error screen instead of another restart.
  tooManyRestarts,
};

// What an error that asks for a restart leads to. A consultation in progress always comes
// first: the restart (or, with the budget spent, the error screen) waits until the
// consultation predicate turns false. One process restarts once: later requests, and errors
// that arrive while the restart is under way, change nothing.
class RestartGate {
 public:
  // Shown while a restart waits for the current notes.
  static constexpr const char* kPostponedMessage =
      "An error occurred; Zovra will restart when the current notes are done.";

  struct Actions {
    // Start the new process (RelaunchPlugin::relaunch with this environment).
    std::function<void(plugins::RelaunchEnvironment)> relaunch;
    // The restart waits: show kPostponedMessage (the gate prints its console line itself).
    std::function<void()> postponed;
    // Show the error screen.
    std::function<void()> tooManyRestarts;
  };

  // `consultationBusy`: true while a recording runs or a task holds unsent audio.
  RestartGate(RestartBudget budget, std::function<bool()> consultationBusy, Actions actions);

  // From the error handlers. Times come from the scheduler's clock.
  RestartDecision requestRestart();

  // Whenever the consultation predicate may have changed: a waiting restart goes ahead (or the
  // error screen shows) once it is false.
  void consultationChanged();

  bool restartWaiting() const { return _waiting; }

 private:
  RestartDecision decide();

  RestartBudget _budget;
  std::function<bool()> _consultationBusy;
  Actions _actions;
  bool _waiting = false;
  std::optional<RestartDecision> _settled;  // relaunched or gave up: nothing more to do here
};

}  // namespace zovra::app
