/*
 * Prefixes every message with a fixed phrase naming Google sign-in as what failed.
 */
#include "desktop_sign_in/desktop_sign_in_error.h"

namespace zovra::desktop_sign_in {

DesktopSignInError::DesktopSignInError(const std::string& message)
    : std::runtime_error("Google sign-in failed: " + message) {}

}  // namespace zovra::desktop_sign_in
