#pragma once

#include <memory>

#include "routing/navigator_key.h"
#include "routing/router.h"
#include "state/provider.h"

namespace zovra::app {

// The root navigator's key, made on first use and never replaced: the window modes close
// every page and dialog above the first through it.
routing::NavigatorKey& rootNavigatorKey();

// The application's router, watched by RouterBuilder: it reads and listens to other providers
// but watches none, so it is built once per root view. The application core navigates through
// it (go) and asks where it is (location). The router knows every screen, so the root state
// container overrides this with the one appRouter builds.
extern const state::Provider<std::shared_ptr<routing::Router>> appRouterProvider;

}  // namespace zovra::app
