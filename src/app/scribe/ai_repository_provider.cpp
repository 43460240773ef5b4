/*
 * Two providers kept for the run: one takes the model service's request size limit from the app
 * configuration, and the other builds the FirebaseAIRepository from the provider graph with that
 * limit. The scribe reads the limit through the first provider, so both come from one
 * configuration value.
 */
#include "app/scribe/ai_repository_provider.h"

#include "app/providers/recent_tasks.h"
#include "app/scribe/firebase_ai_repository.h"
#include "app/services/app_config_provider.h"

namespace zovra::app {

const state::Provider<std::size_t> aiRequestSizeLimitProvider(
    "aiRequestSizeLimitProvider", state::Lifetime::keepAlive,
    [](state::Ref ref) { return ref.read(appConfigProvider).modelService.requestSizeLimit; });

const state::Provider<std::shared_ptr<AIRepository>> aiRepositoryProvider(
    "aiRepositoryProvider", state::Lifetime::keepAlive, [](state::Ref ref) -> std::shared_ptr<AIRepository> {
      // The value is ignored and the read is made only for its effect: the recent-tasks provider
      // exists before the scribe does.
      ref.read(recentTasksProvider);
      const std::size_t limit = ref.read(aiRequestSizeLimitProvider);
      // The limit is read before ref is moved into dependenciesOf, whose lambdas each hold a copy
      // of it.
      return FirebaseAIRepository::create(FirebaseAIRepository::dependenciesOf(std::move(ref)), limit);
    });

}  // namespace zovra::app
