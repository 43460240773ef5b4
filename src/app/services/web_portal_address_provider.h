#pragma once

#include <string>

#include "state/provider.h"

namespace zovra::app {

// The web portal's base address from the application's configuration (its registration page is
// "/portal" below it). Kept for the whole run.
extern const state::Provider<std::string> webPortalAddressProvider;

}  // namespace zovra::app
