#pragma once

#include "app/services/app_config.h"
#include "state/provider.h"

namespace zovra::app {

// The application's configuration as start-up read it with loadAppConfig; start-up overrides
// it in the root state container, tests override it with their own. Providers read it.
extern const state::Provider<AppConfig> appConfigProvider;

}  // namespace zovra::app
