#pragma once

#include <QCoro/QCoroTask>

#include "backend/core/backend_options.h"

namespace zovra::backend {

// The backend kit's core: the default app, made from the project's options.
class BackendCore {
 public:
  static constexpr const char* kPluginName = "BackendCorePlugin";
  virtual ~BackendCore() = default;

  // Makes the default app that the database, authentication and storage plugins serve.
  // Again with the same options it does nothing; with other options it fails (already-exists),
  // as does an option the kit cannot work without (invalid-argument). Failures are CoreError.
  virtual QCoro::Task<void> initializeApp(BackendOptions options) = 0;
  virtual bool isInitialized() const = 0;
};

}  // namespace zovra::backend
