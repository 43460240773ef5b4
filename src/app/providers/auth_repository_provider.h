#pragma once

#include <memory>

#include "app/repositories/auth_repository.h"
#include "state/provider.h"

namespace zovra::app {

// The application's authentication, kept for the whole run.
extern const state::Provider<std::shared_ptr<AuthRepository>> authRepositoryProvider;

}  // namespace zovra::app
