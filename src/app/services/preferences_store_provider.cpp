#include "app/services/preferences_store_provider.h"

namespace zovra::app {

const state::Provider<std::shared_ptr<PreferencesStore>> preferencesStoreProvider =
    state::Provider<std::shared_ptr<PreferencesStore>>::toBeOverridden("preferencesStoreProvider",
                                                                       state::Lifetime::keepAlive);

}  // namespace zovra::app
