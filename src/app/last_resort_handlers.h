#pragma once

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "app/services/restart_budget.h"
#include "async/subscription.h"
#include "engine/ui_engine.h"
#include "state/container.h"

namespace zovra::app {

// Where errors that nothing caught end up: errors of views and their callbacks, which always
// ask for a restart, and errors that escaped tasks nobody awaited, which ask for one when a
// network connection is present. Each is reported to the error reporter first. Restarts go
// through the restart gate: never while a recording runs, not while a task holds unsent audio
// (for ten minutes at most), spaced out, and at most three within two minutes and eight within
// a day, after which the error screen stays.
class LastResortHandlers : public std::enable_shared_from_this<LastResortHandlers> {
 public:
  static constexpr std::chrono::seconds kReportFlushLimit{2};

  LastResortHandlers(ui::UiEngine& engine, RestartBudget budget);

  // Makes these the process's handlers, for the rest of its life.
  void install();

  void handleViewError(std::exception_ptr error);
  void handleAsynchronousError(std::exception_ptr error);

  // The main application's root container: whether a consultation is under way is read there,
  // and the message that a restart waits is shown there.
  void watchConsultation(const std::shared_ptr<state::Container>& root);

  const RestartGate& gate() const { return _gate; }

 private:
  Consultation consultation() const;
  void relaunch(plugins::RelaunchEnvironment environment);
  void showPostponed();
  void showTooManyRestarts(const std::string& limit);
  static QCoro::Task<void> restartWhenOnline(std::weak_ptr<LastResortHandlers> handlers);
  static QCoro::Task<void> relaunchAfterReports(std::weak_ptr<LastResortHandlers> handlers,
                                                plugins::RelaunchEnvironment environment);

  // The engine ends with the main window: an error after that ends with the process.
  std::weak_ptr<ui::UiEngine> _engine;
  RestartGate _gate;
  std::weak_ptr<state::Container> _root;
  std::vector<async::Subscription> _consultation;
  std::string _lastError;
};

}  // namespace zovra::app
