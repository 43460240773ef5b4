/*
 * Defines a keep-alive state provider that reads the application configuration provider and yields
 * its sign-in web portal address unchanged.
 */
#include "app/services/web_portal_address_provider.h"

#include "app/services/app_config_provider.h"

namespace zovra::app {

const state::Provider<std::string> webPortalAddressProvider("webPortalAddressProvider", state::Lifetime::keepAlive,
                                                            [](state::Ref ref) {
                                                              return ref.read(appConfigProvider).signIn.webPortalAddress;
                                                            });

}  // namespace zovra::app
