/*
 * Builds the FirebaseAuthRepository from the UI engine's backend auth plugin, the engine's link
 * opener plugin and the signIn section of the app config.
 */
#include "app/repositories/auth_repository_provider.h"

#include "app/repositories/firebase_auth_repository.h"
#include "app/services/app_config_provider.h"
#include "app/services/ui_engine_provider.h"
#include "backend/plugins/backend_auth.h"
#include "plugins/link_opener/link_opener_plugin.h"

namespace zovra::app {

const state::Provider<std::shared_ptr<AuthRepository>> authRepositoryProvider(
    "authRepositoryProvider", state::Lifetime::keepAlive, [](state::Ref ref) -> std::shared_ptr<AuthRepository> {
      ui::UiEngine* engine = ref.read(uiEngineProvider);
      // The same link opener launches the browser for the Google client and for the web portal
      // sign-in.
      return std::make_shared<FirebaseAuthRepository>(engine->plugin<backend::BackendAuth>()->auth(),
                                                      engine->plugin<plugins::LinkOpenerPlugin>(),
                                                      ref.read(appConfigProvider).signIn);
    });

}  // namespace zovra::app
