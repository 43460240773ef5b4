#pragma once

#include <string>

#include "state/future_provider.h"

namespace zovra::app {

// The application's version as the user is shown it ("0.3.7"), read from the build's version
// information on a later turn; discarded when nothing watches it.
extern const state::FutureProvider<std::string> applicationVersionProvider;

}  // namespace zovra::app
