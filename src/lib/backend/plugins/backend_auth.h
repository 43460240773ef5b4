#pragma once

#include <memory>

#include "backend/auth/auth.h"

namespace zovra::backend {

class BackendAuth {
 public:
  static constexpr const char* kPluginName = "BackendAuthPlugin";
  virtual ~BackendAuth() = default;

  // The authentication of the default app; throws CoreError (failed-precondition) before the
  // app is initialised. Its idTokenProvider() serves other clients of the backend.
  virtual std::shared_ptr<Auth> auth() = 0;
};

}  // namespace zovra::backend
