/*
 * Counts the application's own restarts and decides when an error may restart it. RestartBudget
 * holds the restart times handed down in an environment variable and counts those within a window
 * of now. From that count it derives the limit reached, the doubling wait and the variable for the
 * next process. RestartGate asks the consultation callback whether a recording or unsent audio
 * holds the restart, then checks the budget, waits out the spacing, and either relaunches or gives
 * up. Timers for the unsent-audio hold and for the spacing call decide() again when they fire.
 */
#include "app/services/restart_budget.h"

#include <algorithm>

#include "console/console.h"

namespace zovra::app {
namespace {

using namespace std::chrono_literals;

std::string windowText(std::chrono::minutes window) {
  // Whole hours read as hours and anything else as minutes: the 24-hour window becomes "24 hours"
  // and the 2-minute one "2 minutes".
  if (window >= 1h && window % 1h == 0min) return std::to_string(window / 1h) + " hours";
  return std::to_string(window.count()) + " minutes";
}

}  // namespace

RestartBudget RestartBudget::fromEnvironment(const QProcessEnvironment& environment) {
  std::vector<QDateTime> restarts;
  // An absent or empty variable splits into no entries, as does ",,".
  const QStringList entries = environment.value(QLatin1String(kEnvironmentVariable)).split(u',', Qt::SkipEmptyParts);
  for (const QString& entry : entries) {
    bool isNumber = false;
    const qint64 milliseconds = entry.trimmed().toLongLong(&isNumber);
    // A single unreadable entry discards them all, and the budget starts from no restarts.
    if (!isNumber) return RestartBudget();
    restarts.push_back(QDateTime::fromMSecsSinceEpoch(milliseconds));
  }
  return RestartBudget(std::move(restarts));
}

std::vector<QDateTime> RestartBudget::recentAt(const QDateTime& now, std::chrono::milliseconds window) const {
  std::vector<QDateTime> recent;
  // A time after now (the clock was set back) says nothing about the last minutes.
  std::copy_if(_restarts.begin(), _restarts.end(), std::back_inserter(recent), [&](const QDateTime& restart) {
    const qint64 age = restart.msecsTo(now);
    // The window is half-open. With 2 minutes, a restart 119 s ago counts and one 120 s ago does
    // not.
    return age >= 0 && age < window.count();
  });
  return recent;
}

std::optional<std::string> RestartBudget::limitReachedAt(const QDateTime& now) const {
  // The short window is checked first, so when both limits are reached the message names the
  // 2-minute one.
  for (const auto& [most, window] : {std::pair{kMostRestarts, std::chrono::minutes(kWindow)},
                                    std::pair{kMostRestartsInLongWindow, std::chrono::minutes(kLongWindow)}}) {
    if (static_cast<int>(recentAt(now, window).size()) >= most) {
      return std::to_string(most) + " restarts within the last " + windowText(window);
    }
  }
  return std::nullopt;
}

std::chrono::milliseconds RestartBudget::waitBeforeRestartAt(const QDateTime& now) const {
  const std::size_t earlier = recentAt(now, kLongWindow).size();
  if (earlier == 0) return 0ms;
  std::chrono::milliseconds wait = kFirstWait;
  // Each earlier restart of the day doubles the wait: 1 earlier restart gives 10 s, 2 give 20 s, 3
  // give 40 s. From 7 on, the loop reaches 640 s and min() cuts that to 600 s.
  for (std::size_t restart = 1; restart < earlier && wait < kLongestWait; ++restart) wait *= 2;
  return std::min<std::chrono::milliseconds>(wait, kLongestWait);
}

plugins::RelaunchEnvironment RestartBudget::relaunchEnvironmentAt(const QDateTime& now) const {
  // Restarts older than a day are dropped here, so the variable carries only the day's restarts
  // plus this one.
  std::vector<QDateTime> restarts = recentAt(now, kLongWindow);
  restarts.push_back(now);
  QStringList entries;
  for (const QDateTime& restart : restarts) entries << QString::number(restart.toMSecsSinceEpoch());
  return {{kEnvironmentVariable, entries.join(u',').toStdString()}};
}

// An empty value parses as no restarts in the next process.
plugins::RelaunchEnvironment RestartBudget::freshStartEnvironment() { return {{kEnvironmentVariable, ""}}; }

RestartGate::RestartGate(RestartBudget budget, std::function<Consultation()> consultation, Actions actions)
    : _budget(std::move(budget)), _consultation(std::move(consultation)), _actions(std::move(actions)) {}

RestartDecision RestartGate::requestRestart() {
  // Once the gate has relaunched or given up, each later request gets the same answer with no side
  // effects.
  if (_settled) return *_settled;
  if (_waiting) return RestartDecision::afterConsultation;
  if (_spacing) return RestartDecision::restartSoon;
  return decide();
}

void RestartGate::consultationChanged() {
  // Only a postponed restart reacts. While the restart is being spaced out, or before any request,
  // this does nothing.
  if (_waiting && !_settled) decide();
}

bool RestartGate::heldByConsultation() {
  const Consultation now = _consultation();
  if (now != Consultation::unsentAudio) {
    // A new recording starts the hold afresh once it stops.
    _holdTimer.cancel();
    _holding = _holdOver = false;
    return now == Consultation::recording;
  }
  if (_holdOver) {
    console::printLine("Restarting although a task holds unsent audio: it held the restart for " +
                       std::to_string(kUnsentAudioHold.count()) + " minutes");
    return false;
  }
  // The hold clock starts the first time unsent audio is seen, not at the request. When it runs
  // out it reaches decide() through consultationChanged.
  if (!_holding) {
    _holding = true;
    _holdTimer = async::scheduler().callAfter(kUnsentAudioHold, [this] {
      _holdOver = true;
      consultationChanged();
    });
  }
  return true;
}

RestartDecision RestartGate::decide() {
  // The console line and the postponed action come only on the first postponement, not on each
  // recheck.
  if (heldByConsultation()) {
    if (!_waiting) {
      _waiting = true;
      console::printLine("Restart postponed: a recording runs or a task holds unsent audio");
      if (_actions.postponed) _actions.postponed();
    }
    return RestartDecision::afterConsultation;
  }
  _waiting = false;
  // The budget is checked only once nothing holds the restart, so the error screen also waits for
  // the recording.
  if (const auto limit = _budget.limitReachedAt(async::scheduler().now())) {
    _settled = RestartDecision::tooManyRestarts;
    console::printLine("Not restarting: " + *limit);
    if (_actions.tooManyRestarts) _actions.tooManyRestarts(*limit);
    return RestartDecision::tooManyRestarts;
  }
  return restartAfterItsWait();
}

RestartDecision RestartGate::restartAfterItsWait() {
  const QDateTime now = async::scheduler().now();
  const std::chrono::milliseconds wait = _budget.waitBeforeRestartAt(now);
  // _spacingOver lets the pass after the timer go ahead, since a wait worked out again at that
  // point would still be positive.
  if (wait > std::chrono::milliseconds(0) && !_spacingOver) {
    _spacing = true;
    console::printLine("Restarting in " + std::to_string(std::chrono::duration_cast<std::chrono::seconds>(wait).count()) +
                       " s: restarts after errors are spaced out");
    _spacingTimer = async::scheduler().callAfter(wait, [this] {
      _spacing = false;
      _spacingOver = true;
      // The consultation may have begun meanwhile.
      decide();
    });
    return RestartDecision::restartSoon;
  }
  _settled = RestartDecision::restartNow;
  // The environment includes now, so the next process counts this restart.
  if (_actions.relaunch) _actions.relaunch(_budget.relaunchEnvironmentAt(now));
  return RestartDecision::restartNow;
}

}  // namespace zovra::app
