#pragma once

#include <stdexcept>
#include <string>

namespace zovra::desktop_sign_in {

// A Google desktop sign-in that could not run or was refused. The message never holds a token.
class DesktopSignInError : public std::runtime_error {
 public:
  explicit DesktopSignInError(const std::string& message);
};

}  // namespace zovra::desktop_sign_in
