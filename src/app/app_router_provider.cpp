/*
 * Provides the application router, built by appRouter from the provider's ref, with autoDispose
 * lifetime.
 */
#include "app/app_router_provider.h"

#include "app/app_router.h"

namespace zovra::app {

const state::Provider<std::shared_ptr<routing::Router>> appRouterProvider(
    "appRouterProvider", state::Lifetime::autoDispose, [](state::Ref ref) { return appRouter(std::move(ref)); });

}  // namespace zovra::app
