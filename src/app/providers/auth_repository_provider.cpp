/*
 * Defines the authentication repository provider, kept for the whole run, as one that the state
 * container must override with a repository.
 */
#include "app/providers/auth_repository_provider.h"

namespace zovra::app {

const state::Provider<std::shared_ptr<AuthRepository>> authRepositoryProvider =
    state::Provider<std::shared_ptr<AuthRepository>>::toBeOverridden("authRepositoryProvider",
                                                                      state::Lifetime::keepAlive);

}  // namespace zovra::app
