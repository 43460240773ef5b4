#pragma once

#include <memory>

#include "routing/router.h"
#include "state/provider.h"

namespace zovra::app {

// The application's router: start-up builds it with the route table and overrides this
// provider with it. The application core navigates through it (go) and asks where it is
// (location).
extern const state::Provider<std::shared_ptr<routing::Router>> appRouterProvider;

}  // namespace zovra::app
