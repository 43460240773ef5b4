#pragma once

#include <memory>

#include "app/services/preferences_store.h"
#include "state/provider.h"

namespace zovra::app {

// The device-local preferences store; start-up overrides it with the store it has opened.
extern const state::Provider<std::shared_ptr<PreferencesStore>> preferencesStoreProvider;

}  // namespace zovra::app
