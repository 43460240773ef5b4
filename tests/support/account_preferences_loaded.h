#pragma once

#include <memory>

#include <QCoro/QCoroTask>

#include "app/providers/note_preferences_providers.h"
#include "state/container.h"

namespace zovra::testing {

// Completes once every text and list preference of the account has taken the user record.
inline QCoro::Task<void> accountPreferencesLoaded(std::shared_ptr<state::Container> c) {
  co_await c->notifier(app::prelimPrefProvider)->loaded();
  co_await c->notifier(app::historyPrefProvider)->loaded();
  co_await c->notifier(app::rosPrefProvider)->loaded();
  co_await c->notifier(app::physicalExamPrefProvider)->loaded();
  co_await c->notifier(app::proceduresPrefProvider)->loaded();
  co_await c->notifier(app::reassessmentsPrefProvider)->loaded();
  co_await c->notifier(app::assessmentAndPlanPrefProvider)->loaded();
  co_await c->notifier(app::exampleNotesPrefProvider)->loaded();
  co_await c->notifier(app::noteInsertionOrderPrefProvider)->loaded();
}

}  // namespace zovra::testing
