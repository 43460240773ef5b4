#pragma once

#include <optional>
#include <string>

namespace zovra::portal_sign_in {

// The tokens the web portal's sign-in page hands back on its callback, decoded; either may
// be missing.
struct PortalCallback {
  std::optional<std::string> idToken;
  std::optional<std::string> accessToken;

  bool operator==(const PortalCallback&) const = default;
};

}  // namespace zovra::portal_sign_in
