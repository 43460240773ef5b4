#pragma once

#include "backend/firestore/firestore.h"

namespace zovra::backend {

class BackendFirestore {
 public:
  static constexpr const char* kPluginName = "BackendFirestorePlugin";
  virtual ~BackendFirestore() = default;

  // The document database of the default app; throws CoreError (failed-precondition) before
  // the app is initialised.
  virtual Firestore firestore() = 0;
};

}  // namespace zovra::backend
