#pragma once

#include <stdexcept>

namespace zovra::portal_sign_in {

// The loopback server for the web portal's callback could not be set up.
class PortalSignInError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace zovra::portal_sign_in
