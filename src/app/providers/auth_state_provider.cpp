/*
 * Turns the authentication repository's stream of signed-in users into a provider that is disposed
 * when nothing watches it.
 */
#include "app/providers/auth_state_provider.h"

#include "app/repositories/auth_repository_provider.h"

namespace zovra::app {

const state::StreamProvider<std::optional<backend::User>> authStateProvider(
    "authStateProvider", state::Lifetime::autoDispose,
    [](state::Ref ref) { return ref.watch(authRepositoryProvider)->authStateChanges(); });

}  // namespace zovra::app
