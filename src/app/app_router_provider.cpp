#include "app/app_router_provider.h"

namespace zovra::app {

const state::Provider<std::shared_ptr<routing::Router>> appRouterProvider =
    state::Provider<std::shared_ptr<routing::Router>>::toBeOverridden("appRouterProvider", state::Lifetime::keepAlive);

}  // namespace zovra::app
