#pragma once

#include <string>

namespace zovra::portal_sign_in {

// The page the browser shows after the web portal's callback: it confirms the sign-in and
// points first-time users to the portal's account page under `portalBaseUrl`.
std::string successPage(const std::string& portalBaseUrl);

}  // namespace zovra::portal_sign_in
