/*
 * Names and builds backend errors: canonical kinds map to hyphenated names, and HTTP statuses map
 * to kinds. Each BackendError composes its what() text as "[service/code] message". The code is
 * the service's own code in kebab form when it has one, else the kind's name. The subclasses only
 * fix the service name, and FirestoreError never carries a service code.
 */
#include "backend/core/backend_error.h"

#include <array>
#include <cctype>

namespace zovra::backend {

// OutcomeUnknown lies outside the 1–16 wire range, so it is checked first. Any other value indexes
// the table at value minus one, so NotFound (5) reads "not-found". Anything outside the table,
// including 0, reads "unknown".
std::string errorCodeName(ErrorCode code) {
  if (code == ErrorCode::OutcomeUnknown) return "outcome-unknown";
  static constexpr std::array<const char*, 16> kNames{
      "cancelled",           "unknown",   "invalid-argument", "deadline-exceeded", "not-found",      "already-exists",
      "permission-denied",   "resource-exhausted", "failed-precondition", "aborted", "out-of-range",
      "unimplemented",       "internal",  "unavailable",      "data-loss",         "unauthenticated"};
  const auto index = static_cast<std::size_t>(code) - 1;
  return index < kNames.size() ? kNames[index] : "unknown";
}

std::ostream& operator<<(std::ostream& out, ErrorCode code) {
  return out << errorCodeName(code);
}

ErrorCode errorCodeFromHttpStatus(int status) {
  switch (status) {
    case 400: return ErrorCode::InvalidArgument;
    case 401: return ErrorCode::Unauthenticated;
    case 403: return ErrorCode::PermissionDenied;
    case 404: return ErrorCode::NotFound;
    case 409: return ErrorCode::Aborted;
    case 412: return ErrorCode::FailedPrecondition;
    case 429: return ErrorCode::ResourceExhausted;
    case 499: return ErrorCode::Cancelled;
    case 501: return ErrorCode::Unimplemented;
    case 503: return ErrorCode::Unavailable;
    case 504: return ErrorCode::DeadlineExceeded;
    default: break;
  }
  // Statuses without a case of their own are split by class: 502 becomes Internal, while 418 or 0
  // becomes Unknown.
  if (status >= 500) return ErrorCode::Internal;
  return ErrorCode::Unknown;
}

namespace {

std::string describe(const std::string& service, const std::string& code, const std::string& message) {
  return "[" + service + "/" + code + "] " + message;
}

// "INVALID_IDP_RESPONSE" becomes "invalid-idp-response"; the cast to unsigned char keeps tolower
// defined for bytes above 127.
std::string kebab(const std::string& serviceCode) {
  std::string result;
  for (char c : serviceCode) {
    result += c == '_' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return result;
}

}  // namespace

// The runtime_error base is built before the members, so it reads the parameters before they are
// moved from; its code matches what codeName() returns.
BackendError::BackendError(std::string service, ErrorCode code, std::string serviceCode, std::string message)
    : std::runtime_error(describe(service, serviceCode.empty() ? errorCodeName(code) : kebab(serviceCode), message)),
      _service(std::move(service)),
      _code(code),
      _serviceCode(std::move(serviceCode)),
      _message(std::move(message)) {}

std::string BackendError::codeName() const {
  return _serviceCode.empty() ? errorCodeName(_code) : kebab(_serviceCode);
}

FirestoreError::FirestoreError(ErrorCode code, std::string message)
    : BackendError("firestore", code, {}, std::move(message)) {}

AuthError::AuthError(ErrorCode code, std::string serviceCode, std::string message)
    : BackendError("auth", code, std::move(serviceCode), std::move(message)) {}

StorageError::StorageError(ErrorCode code, std::string serviceCode, std::string message)
    : BackendError("storage", code, std::move(serviceCode), std::move(message)) {}

CoreError::CoreError(ErrorCode code, std::string serviceCode, std::string message)
    : BackendError("core", code, std::move(serviceCode), std::move(message)) {}

}  // namespace zovra::backend
