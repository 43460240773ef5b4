/*
 * Builds the generative model the scribe uses from the app configuration and the physician's
 * stored preferences. The kept-alive service provider is made once from the backend settings and
 * the signed-in user's ID token source. The model provider first waits, one preference at a time,
 * until the six section preferences and the example notes have loaded. It then combines them with
 * the watched model name and location into a model configuration. Because it watches those values,
 * a change to any of them yields a new model.
 */
#include "app/scribe/model_provider.h"

#include <string>
#include <vector>

#include "app/providers/account_settings_providers.h"
#include "app/providers/note_preferences_providers.h"
#include "app/scribe/ai/generative_model_config.h"
#include "app/services/app_config_provider.h"
#include "app/services/ui_engine_provider.h"
#include "backend/plugins/backend_auth.h"
#include "engine/ui_engine.h"

namespace zovra::app {
namespace {

// The preference's value once it has been read from the user record.
template <typename P>
QCoro::Task<typename P::Value> loadedValue(state::Ref ref, const P& provider) {
  // Watched before the wait so this provider depends on the preference from the start; the second
  // watch returns the value as it stands once the load has finished.
  ref.watch(provider);
  co_await ref.notifier(provider)->loaded();
  co_return ref.watch(provider);
}

QCoro::Task<ai::ModelPreferences> loadedModelPreferences(state::Ref ref) {
  ai::ModelPreferences preferences;
  // Each preference is awaited in turn, so the model is not built until the last of the seven has
  // loaded.
  preferences.history = co_await loadedValue(ref, historyPrefProvider);
  preferences.ros = co_await loadedValue(ref, rosPrefProvider);
  preferences.physicalExam = co_await loadedValue(ref, physicalExamPrefProvider);
  preferences.procedures = co_await loadedValue(ref, proceduresPrefProvider);
  preferences.reassessments = co_await loadedValue(ref, reassessmentsPrefProvider);
  preferences.assessmentAndPlan = co_await loadedValue(ref, assessmentAndPlanPrefProvider);
  preferences.exampleNotes = co_await loadedValue(ref, exampleNotesPrefProvider);
  co_return preferences;
}

}  // namespace

const state::Provider<std::shared_ptr<genai::GenerativeAi>> generativeAiProvider(
    "generativeAiProvider", state::Lifetime::keepAlive, [](state::Ref ref) {
      // Read, not watched: the service keeps the configuration and the engine it was made with,
      // and a later change to either does not rebuild it.
      const AppConfig configured = ref.read(appConfigProvider);
      const genai::GenerativeAiConfig config{
          .endpointBase = configured.backend.endpoints.generativeAi,
          .project = configured.backend.projectId,
          .apiKey = configured.backend.apiKey,
          .appId = configured.backend.appId,
          .requestTimeLimit = configured.modelService.requestTimeLimit,
      };
      ui::UiEngine* engine = ref.read(uiEngineProvider);
      return genai::GenerativeAi::create(config, engine->plugin<backend::BackendAuth>()->auth()->idTokenProvider());
    });

const state::FutureProvider<genai::GenerativeModel> modelProvider(
    "modelProvider", state::Lifetime::autoDispose, [](state::Ref ref) -> QCoro::Task<genai::GenerativeModel> {
      // The section preferences start out empty; a model made before they arrive would
      // miss them, and a chat keeps its model for the rest of the run.
      ai::ModelPreferences preferences = co_await loadedModelPreferences(ref);
      const std::string modelName = ref.watch(modelNameProvider);
      const Locations location = ref.watch(locationProvider);
      const ai::GenerativeModelConfig config = ai::buildModelConfig(preferences, modelName, location);
      co_return config.createModel(*ref.watch(generativeAiProvider));
    });

}  // namespace zovra::app
