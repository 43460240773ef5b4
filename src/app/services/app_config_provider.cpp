/*
 * Defines the configuration provider as one to be overridden, kept alive.
 */
#include "app/services/app_config_provider.h"

namespace zovra::app {

const state::Provider<AppConfig> appConfigProvider =
    state::Provider<AppConfig>::toBeOverridden("appConfigProvider", state::Lifetime::keepAlive);

}  // namespace zovra::app
