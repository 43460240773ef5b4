#pragma once

#include <grpcpp/support/status.h>

#include "backend/core/backend_error.h"

namespace zovra::backend {

FirestoreError firestoreError(const grpc::Status& status);
FirestoreError firestoreError(int code, const std::string& message);

// Failures that a later attempt can get past (the connection dropped, the service was busy,
// the ID token expired), as opposed to a refusal that will stand.
bool isTransient(ErrorCode code);

}  // namespace zovra::backend
