#pragma once

#include <memory>

#include "routing/router.h"
#include "state/provider.h"

namespace zovra::app {

// The application's router (appRouter), watched by RouterBuilder: it reads and listens to
// other providers but watches none, so it is built once per root view. The application core
// navigates through it (go) and asks where it is (location).
extern const state::Provider<std::shared_ptr<routing::Router>> appRouterProvider;

}  // namespace zovra::app
