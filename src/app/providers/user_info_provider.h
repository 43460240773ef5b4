#pragma once

#include "app/models/user.h"
#include "state/future_provider.h"

namespace zovra::app {

// The signed-in user's record; the empty record while nobody is signed in. Invalidating it
// reads the user document anew.
extern const state::FutureProvider<UserModel> userInfoProvider;

}  // namespace zovra::app
