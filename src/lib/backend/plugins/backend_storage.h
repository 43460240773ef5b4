#pragma once

#include "backend/storage/storage.h"

namespace zovra::backend {

class BackendStorage {
 public:
  static constexpr const char* kPluginName = "BackendStoragePlugin";
  virtual ~BackendStorage() = default;

  // The object storage of the default app's bucket; throws CoreError (failed-precondition)
  // before the app is initialised.
  virtual Storage storage() = 0;
};

}  // namespace zovra::backend
