/*
 * Keeps one root navigator key, made on its first call, and declares the router provider that the
 * root container overrides.
 */
#include "app/providers/app_router_provider.h"

namespace zovra::app {

routing::NavigatorKey& rootNavigatorKey() {
  static routing::NavigatorKey key;
  return key;
}

const state::Provider<std::shared_ptr<routing::Router>> appRouterProvider =
    state::Provider<std::shared_ptr<routing::Router>>::toBeOverridden("appRouterProvider", state::Lifetime::autoDispose);

}  // namespace zovra::app
