/*
 * Sends errors that nothing caught, from views and from detached tasks, to the error reporter, the
 * console and the restart gate. The constructor wires the gate to consultation() and to three
 * actions of this object; consultation() reads the root container that watchConsultation supplies,
 * and install hooks the process-wide handlers. View errors ask the gate for a restart at once,
 * while asynchronous ones first await a connectivity check. A relaunch waits for pending reports
 * to flush, and the too-many-restarts screen is shown on a later loop turn.
 */
#include "app/last_resort_handlers.h"

#include "app/app_runner.h"
#include "app/providers/ai_session_flags.h"
#include "app/providers/ai_tasks.h"
#include "app/services/connectivity_provider.h"
#include "app/services/snackbar_message_provider.h"
#include "async/detached.h"
#include "async/loop.h"
#include "console/console.h"
#include "engine/view_errors.h"
#include "error_reporting/error_reporter.h"
#include "plugins/network_status/network_status_plugin.h"

namespace zovra::app {

// Only a weak reference to the engine is held, so these handlers never keep it alive; each later
// step checks whether it has expired before acting.
LastResortHandlers::LastResortHandlers(ui::UiEngine& engine, RestartBudget budget)
    : _engine(engine.weak_from_this()),
      _gate(std::move(budget), [this] { return consultation(); },
            RestartGate::Actions{[this](plugins::RelaunchEnvironment environment) { relaunch(std::move(environment)); },
                                 [this] { showPostponed(); },
                                 [this](const std::string& limit) { showTooManyRestarts(limit); }}) {}

void LastResortHandlers::install() {
  // shared_from_this needs the object to be owned by a shared_ptr already, so install must come
  // after that. The weak captures make the process-wide handlers do nothing once these handlers
  // are gone, instead of keeping them alive.
  std::weak_ptr<LastResortHandlers> weak = shared_from_this();
  ui::setViewErrorHandler([weak](std::exception_ptr error) {
    if (auto handlers = weak.lock()) handlers->handleViewError(error);
  });
  async::setUnhandledErrorHandler([weak](std::exception_ptr error) {
    if (auto handlers = weak.lock()) handlers->handleAsynchronousError(error);
  });
}

void LastResortHandlers::handleViewError(std::exception_ptr error) {
  // Captured before anything else, so the report is queued by the time relaunchAfterReports
  // flushes.
  error_reporting::captureFatal(error, error_reporting::LastResortHandler::view);
  // Kept for the message shown when the restart limit is reached.
  _lastError = async::errorText(error);
  console::printLine("Exception caught by a view: " + _lastError);
  console::printLine("\n\nQt Error: " + _lastError);
  // After the engine has ended with the main window, the process is ending: no restart.
  if (!_engine.expired()) _gate.requestRestart();
}

void LastResortHandlers::handleAsynchronousError(std::exception_ptr error) {
  error_reporting::captureFatal(error, error_reporting::LastResortHandler::asynchronous);
  _lastError = async::errorText(error);
  console::printLine("Error: " + _lastError);
  // Handled at once; whether to restart is decided when the connectivity monitor answers.
  async::startDetached(restartWhenOnline(weak_from_this()));
}

QCoro::Task<void> LastResortHandlers::restartWhenOnline(std::weak_ptr<LastResortHandlers> handlers) {
  // Must not fail: a failure here would come straight back to this handler.
  try {
    // The handlers and the engine are locked only long enough to fetch the plugin, then released,
    // so the pending check keeps neither alive.
    auto living = handlers.lock();
    auto engine = living ? living->_engine.lock() : nullptr;
    if (!engine) co_return;
    auto network = engine->plugin<plugins::NetworkStatusPlugin>();
    living.reset();
    engine.reset();
    const plugins::ConnectivityReport report = co_await network->checkConnectivity();
    // Locked again after the await because either may have ended meanwhile; an offline report
    // leaves the error screen without a restart.
    living = handlers.lock();
    if (living && !living->_engine.expired() && !isOfflineReport(report)) living->_gate.requestRestart();
  } catch (...) {
    console::printLine("Not restarting: the connectivity could not be checked: " +
                       async::errorText(std::current_exception()));
  }
}

void LastResortHandlers::watchConsultation(const std::shared_ptr<state::Container>& root) {
  // Calling this again points consultation() at the new root and drops the earlier subscriptions
  // from the list.
  _root = root;
  _consultation.clear();
  // A change to the recording flag or to the task list tells the gate that the consultation may
  // have changed, so a postponed restart can be decided again.
  _consultation.push_back(root->listen(aiIsRecordingProvider, [this](const bool&, const bool&) {
    _gate.consultationChanged();
  }));
  _consultation.push_back(root->listen(aiTasksProvider, [this](const auto&, const auto&) {
    _gate.consultationChanged();
  }));
}

// Recording takes precedence over unsent audio. Example: tasks that are completed and failed give
// unsentAudio, because the failed one is not completed. An expired root gives none, so nothing
// holds a restart back.
Consultation LastResortHandlers::consultation() const {
  auto root = _root.lock();
  if (!root) return Consultation::none;
  if (root->read(aiIsRecordingProvider)) return Consultation::recording;
  // Until a task completes its audio has not reached the model; a failed one keeps it for a retry.
  for (const AITask& task : root->read(aiTasksProvider)) {
    if (task.status() != TaskStatus::completed) return Consultation::unsentAudio;
  }
  return Consultation::none;
}

void LastResortHandlers::relaunch(plugins::RelaunchEnvironment environment) {
  // Started detached, so the gate's action returns at once.
  async::startDetached(relaunchAfterReports(weak_from_this(), std::move(environment)));
}

QCoro::Task<void> LastResortHandlers::relaunchAfterReports(std::weak_ptr<LastResortHandlers> handlers,
                                                           plugins::RelaunchEnvironment environment) {
  try {
    // The report of the error that caused the restart goes before the process does.
    co_await error_reporting::flush(kReportFlushLimit);
    auto living = handlers.lock();
    auto engine = living ? living->_engine.lock() : nullptr;
    if (!engine) co_return;
    auto relauncher = engine->plugin<plugins::RelaunchPlugin>();
    // Released before the relaunch is awaited, as in restartWhenOnline.
    living.reset();
    engine.reset();
    auto relaunch = relauncher->relaunch(std::move(environment));
    co_await std::move(relaunch);
  } catch (...) {
    // A failed relaunch is printed, and it is shown on the start error screen when the engine
    // still lives.
    const std::string reason = async::errorText(std::current_exception());
    console::printLine("Zovra could not restart: " + reason);
    auto living = handlers.lock();
    if (auto engine = living ? living->_engine.lock() : nullptr) {
      showStartError(*engine, "Zovra could not restart itself: " + reason);
    }
  }
}

void LastResortHandlers::showPostponed() {
  auto root = _root.lock();
  if (!root) return;
  try {
    // Errors are caught so that the gate's action never throws back into it; they are only
    // printed.
    root->read(snackbarMessageProvider)->setMessage(RestartGate::kPostponedMessage);
  } catch (...) {
    console::printLine("The restart message could not be shown: " + async::errorText(std::current_exception()));
  }
}

void LastResortHandlers::showTooManyRestarts(const std::string& limit) {
  // Built now, so the text names the error that reached the limit even if another error comes
  // before the posted call runs.
  const std::string reason = "It stopped on an error again after " + limit + ". The last error: " + _lastError;
  // On a later turn: the decision may come from within a notification of the root container
  // that the error screen replaces.
  async::postToLoop([weak = weak_from_this(), reason] {
    auto living = weak.lock();
    // If the handlers or the engine ended before this turn, nothing is shown.
    auto engine = living ? living->_engine.lock() : nullptr;
    if (!engine) return;
    try {
      showStartError(*engine, reason);
    } catch (...) {
      console::printLine("The error screen could not be shown: " + async::errorText(std::current_exception()));
    }
  });
}

}  // namespace zovra::app
