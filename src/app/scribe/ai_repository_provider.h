#pragma once

#include <cstddef>
#include <memory>

#include "app/repositories/ai_repository.h"
#include "state/provider.h"

namespace zovra::app {

// The largest request, in bytes, that the AI scribe sends to the model: the configuration's.
extern const state::Provider<std::size_t> aiRequestSizeLimitProvider;

// The AI scribe of the run (a FirebaseAIRepository), made on first read and kept. Building it
// also starts the compact strip's task list, so that the list sees the first task.
extern const state::Provider<std::shared_ptr<AIRepository>> aiRepositoryProvider;

}  // namespace zovra::app
