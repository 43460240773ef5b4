#include "app/services/restart_budget.h"

#include <algorithm>

#include "async/scheduler.h"
#include "console/console.h"

namespace zovra::app {

RestartBudget RestartBudget::fromEnvironment(const QProcessEnvironment& environment) {
  std::vector<QDateTime> restarts;
  const QStringList entries = environment.value(QLatin1String(kEnvironmentVariable)).split(u',', Qt::SkipEmptyParts);
  for (const QString& entry : entries) {
    bool isNumber = false;
    const qint64 milliseconds = entry.trimmed().toLongLong(&isNumber);
    if (!isNumber) return RestartBudget();
    restarts.push_back(QDateTime::fromMSecsSinceEpoch(milliseconds));
  }
  return RestartBudget(std::move(restarts));
}

std::vector<QDateTime> RestartBudget::recentAt(const QDateTime& now) const {
  std::vector<QDateTime> recent;
  const qint64 window = std::chrono::milliseconds(kWindow).count();
  // A time after now (the clock was set back) says nothing about the last two minutes.
  std::copy_if(_restarts.begin(), _restarts.end(), std::back_inserter(recent), [&](const QDateTime& restart) {
    const qint64 age = restart.msecsTo(now);
    return age >= 0 && age < window;
  });
  return recent;
}

bool RestartBudget::allowsRestartAt(const QDateTime& now) const {
  return static_cast<int>(recentAt(now).size()) < kMostRestarts;
}

plugins::RelaunchEnvironment RestartBudget::relaunchEnvironmentAt(const QDateTime& now) const {
  std::vector<QDateTime> restarts = recentAt(now);
  restarts.push_back(now);
  QStringList entries;
  for (const QDateTime& restart : restarts) entries << QString::number(restart.toMSecsSinceEpoch());
  return {{kEnvironmentVariable, entries.join(u',').toStdString()}};
}

plugins::RelaunchEnvironment RestartBudget::freshStartEnvironment() { return {{kEnvironmentVariable, ""}}; }

RestartGate::RestartGate(RestartBudget budget, std::function<bool()> consultationBusy, Actions actions)
    : _budget(std::move(budget)), _consultationBusy(std::move(consultationBusy)), _actions(std::move(actions)) {}

RestartDecision RestartGate::requestRestart() {
  if (_settled) return *_settled;
  if (_waiting) return RestartDecision::afterConsultation;
  return decide();
}

void RestartGate::consultationChanged() {
  if (_waiting && !_settled) decide();
}

RestartDecision RestartGate::decide() {
  if (_consultationBusy()) {
    if (!_waiting) {
      _waiting = true;
      console::printLine("Restart postponed: a recording runs or a task holds unsent audio");
      if (_actions.postponed) _actions.postponed();
    }
    return RestartDecision::afterConsultation;
  }
  _waiting = false;
  const QDateTime now = async::scheduler().now();
  if (!_budget.allowsRestartAt(now)) {
    _settled = RestartDecision::tooManyRestarts;
    console::printLine("Not restarting: " + std::to_string(RestartBudget::kMostRestarts) +
                       " restarts within the last " + std::to_string(RestartBudget::kWindow.count()) + " minutes");
    if (_actions.tooManyRestarts) _actions.tooManyRestarts();
    return RestartDecision::tooManyRestarts;
  }
  _settled = RestartDecision::restartNow;
  if (_actions.relaunch) _actions.relaunch(_budget.relaunchEnvironmentAt(now));
  return RestartDecision::restartNow;
}

}  // namespace zovra::app
