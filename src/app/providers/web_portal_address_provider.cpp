/*
 * Provides the web portal address, read from the sign-in settings file at the default config path
 * when the provider builds its value.
 */
#include "app/providers/web_portal_address_provider.h"

#include "app/repositories/sign_in_settings.h"

namespace zovra::app {

const state::Provider<std::string> webPortalAddressProvider("webPortalAddressProvider", state::Lifetime::keepAlive,
                                                            [](state::Ref) {
                                                              return loadSignInSettings(defaultSignInConfigPath())
                                                                  .webPortalAddress;
                                                            });

}  // namespace zovra::app
