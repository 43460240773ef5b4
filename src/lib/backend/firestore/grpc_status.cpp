/*
 * Maps gRPC status codes onto the kit's FirestoreError and sorts error codes into those a later
 * attempt may get past and those that stand.
 */
#include "backend/firestore/grpc_status.h"

namespace zovra::backend {

FirestoreError firestoreError(int code, const std::string& message) {
  // Codes 1 to 16 are cast to ErrorCode by number, while 0 and anything outside that range become
  // Unknown; an empty message is replaced by the name of the code.
  const ErrorCode kind = code >= 1 && code <= 16 ? static_cast<ErrorCode>(code) : ErrorCode::Unknown;
  return FirestoreError(kind, message.empty() ? errorCodeName(kind) : message);
}

FirestoreError firestoreError(const grpc::Status& status) {
  return firestoreError(static_cast<int>(status.error_code()), status.error_message());
}

bool isTransient(ErrorCode code) {
  switch (code) {
    case ErrorCode::Cancelled:
    case ErrorCode::Unknown:
    case ErrorCode::DeadlineExceeded:
    case ErrorCode::ResourceExhausted:
    case ErrorCode::Aborted:
    case ErrorCode::Internal:
    case ErrorCode::Unavailable:
    case ErrorCode::Unauthenticated:
      return true;
    default:
      return false;
  }
}

}  // namespace zovra::backend
