#pragma once

#include <memory>

#include "app/repositories/auth_repository.h"
#include "state/provider.h"

namespace zovra::app {

// The application's authentication, kept for the whole run: the FirebaseAuthRepository over the
// backend's authentication and the link opener of the engine that runs the application.
extern const state::Provider<std::shared_ptr<AuthRepository>> authRepositoryProvider;

}  // namespace zovra::app
