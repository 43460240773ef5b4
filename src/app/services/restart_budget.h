#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QDateTime>
#include <QProcessEnvironment>

#include "async/scheduler.h"
#include "plugins/relaunch/relaunch_plugin.h"

namespace zovra::app {

// How often the last-resort error handlers may restart the application, so that an error that
// comes back at every start does not restart it for ever: at most three times within two
// minutes and eight times within a day, each restart waiting twice as long as the one before
// (none for the first, then 10 s, 20 s, ... up to 10 minutes). The count survives the
// restarts: each relaunch hands the times of the day's restarts to the new process in one
// environment variable.
class RestartBudget {
 public:
  static constexpr int kMostRestarts = 3;
  static constexpr std::chrono::minutes kWindow{2};
  static constexpr int kMostRestartsInLongWindow = 8;
  static constexpr std::chrono::hours kLongWindow{24};
  static constexpr std::chrono::seconds kFirstWait{10};
  static constexpr std::chrono::minutes kLongestWait{10};
  // Milliseconds since the epoch of the recent restarts, comma-separated.
  static constexpr const char* kEnvironmentVariable = "ZOVRA_RECENT_RESTARTS";

  // The restarts handed down to this process; an absent entry, or one that cannot be read,
  // counts as none.
  static RestartBudget fromEnvironment(
      const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

  RestartBudget() = default;
  explicit RestartBudget(std::vector<QDateTime> restarts) : _restarts(std::move(restarts)) {}

  bool allowsRestartAt(const QDateTime& now) const { return !limitReachedAt(now); }
  // The limit that allows no restart at `now`, as the console and the error screen say it
  // ("3 restarts within the last 2 minutes"); none while a restart is allowed.
  std::optional<std::string> limitReachedAt(const QDateTime& now) const;
  // How long a restart at `now` waits first.
  std::chrono::milliseconds waitBeforeRestartAt(const QDateTime& now) const;

  // What the relaunched process's environment gets when the application restarts at `now`:
  // the day's restarts and this one.
  plugins::RelaunchEnvironment relaunchEnvironmentAt(const QDateTime& now) const;

  // For a relaunch the user asks for (the error screen's "Try Again"): the count starts afresh.
  static plugins::RelaunchEnvironment freshStartEnvironment();

 private:
  std::vector<QDateTime> recentAt(const QDateTime& now, std::chrono::milliseconds window) const;

  std::vector<QDateTime> _restarts;
};

// What keeps a restart from going ahead now.
enum class Consultation {
  none,
  recording,
  // Tasks whose audio has not reached the model (running, or failed and kept for a retry).
  unsentAudio,
};

enum class RestartDecision {
  restartNow,
  // The restart waits its turn: restarts are spaced out.
  restartSoon,
  // A recording runs or a task holds audio that has not been sent: the restart waits.
  afterConsultation,
  // The budget is spent: the error screen instead of another restart.
  tooManyRestarts,
};

// What an error that asks for a restart leads to. A recording in progress always comes first:
// the restart (or, with the budget spent, the error screen) waits until it has stopped. Tasks
// that hold unsent audio hold it too, but only for kUnsentAudioHold after the recording has
// stopped: a task left failed must not keep a broken application running for ever. One process
// restarts once: later requests, and errors that arrive while the restart is under way, change
// nothing.
class RestartGate {
 public:
  static constexpr std::chrono::minutes kUnsentAudioHold{10};
  // Shown while a restart waits for the current notes.
  static constexpr const char* kPostponedMessage =
      "An error occurred; Zovra will restart when the current notes are done, at the latest 10 minutes after the "
      "recording stops.";

  struct Actions {
    // Start the new process (RelaunchPlugin::relaunch with this environment).
    std::function<void(plugins::RelaunchEnvironment)> relaunch;
    // The restart waits: show kPostponedMessage (the gate prints its console line itself).
    std::function<void()> postponed;
    // Show the error screen, with the limit that was reached.
    std::function<void(const std::string& limit)> tooManyRestarts;
  };

  RestartGate(RestartBudget budget, std::function<Consultation()> consultation, Actions actions);

  // From the error handlers. Times come from the scheduler's clock.
  RestartDecision requestRestart();

  // Whenever the consultation may have changed: a waiting restart goes ahead (or the error
  // screen shows) once nothing holds it any more.
  void consultationChanged();

  bool restartWaiting() const { return _waiting; }

 private:
  RestartDecision decide();
  // Whether the consultation holds the restart now; starts or ends the hold of unsent audio.
  bool heldByConsultation();
  RestartDecision restartAfterItsWait();

  RestartBudget _budget;
  std::function<Consultation()> _consultation;
  Actions _actions;
  bool _waiting = false;
  async::Timer _holdTimer;
  bool _holding = false;   // the hold of unsent audio runs
  bool _holdOver = false;  // and has ended
  async::Timer _spacingTimer;
  bool _spacing = false;      // the restart waits its turn
  bool _spacingOver = false;  // and has waited it
  std::optional<RestartDecision> _settled;  // relaunched or gave up: nothing more to do here
};

}  // namespace zovra::app
