#pragma once

#include <optional>

#include "backend/auth/user.h"
#include "state/stream_provider.h"

namespace zovra::app {

// The backend's signed-in user, none when signed out; loading until the first report.
extern const state::StreamProvider<std::optional<backend::User>> authStateProvider;

}  // namespace zovra::app
