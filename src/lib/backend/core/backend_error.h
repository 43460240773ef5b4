#pragma once

#include <ostream>
#include <stdexcept>
#include <string>

namespace zovra::backend {

// The canonical failure kinds the backend services report, in the order of their wire numbers,
// and one of the kit's own.
//
// Whether a failed write may be sent again:
// - a refusal (invalid-argument, not-found, already-exists, permission-denied,
//   failed-precondition, out-of-range, unimplemented, unauthenticated, resource-exhausted)
//   was not applied; sending it again unchanged is refused again;
// - unavailable: the write was never sent (no connection); safe to send again;
// - aborted: not applied; the kit has already tried again a few times; safe to send again;
// - outcome-unknown: the write may have reached the database and been applied (the
//   connection failed or went silent after it was sent). Sending it again is safe only when
//   it writes the same values again (a whole or merged set of plain values, a delete without
//   precondition); one with an increment would count twice: read the document first.
// A failed read (deadline-exceeded, unavailable, ...) changed nothing and may be repeated.
enum class ErrorCode {
  Cancelled = 1,
  Unknown = 2,
  InvalidArgument = 3,
  DeadlineExceeded = 4,
  NotFound = 5,
  AlreadyExists = 6,
  PermissionDenied = 7,
  ResourceExhausted = 8,
  FailedPrecondition = 9,
  Aborted = 10,
  OutOfRange = 11,
  Unimplemented = 12,
  Internal = 13,
  Unavailable = 14,
  DataLoss = 15,
  Unauthenticated = 16,
  // A write failed after it was sent: whether the database applied it is not known.
  OutcomeUnknown = 100,
};

// "not-found", "permission-denied", ...
std::string errorCodeName(ErrorCode code);
std::ostream& operator<<(std::ostream& out, ErrorCode code);

// The kind that an HTTP status of a REST service stands for.
ErrorCode errorCodeFromHttpStatus(int status);

// A failure of a backend operation: which service, the canonical kind, the code as the
// service named it (for example "INVALID_IDP_RESPONSE") and its message. Never carries a token.
class BackendError : public std::runtime_error {
 public:
  BackendError(std::string service, ErrorCode code, std::string serviceCode, std::string message);

  const std::string& service() const { return _service; }
  ErrorCode code() const { return _code; }
  // The code in the services' lower-case form: the service's own code when it gave one
  // ("invalid-idp-response"), else the canonical kind ("unavailable").
  std::string codeName() const;
  const std::string& serviceCode() const { return _serviceCode; }
  const std::string& message() const { return _message; }

 private:
  std::string _service;
  ErrorCode _code;
  std::string _serviceCode;
  std::string _message;
};

class FirestoreError : public BackendError {
 public:
  FirestoreError(ErrorCode code, std::string message);
};

class AuthError : public BackendError {
 public:
  AuthError(ErrorCode code, std::string serviceCode, std::string message);
};

class StorageError : public BackendError {
 public:
  StorageError(ErrorCode code, std::string serviceCode, std::string message);
};

// The kit used before the default app is initialised, or with unusable options.
class CoreError : public BackendError {
 public:
  CoreError(ErrorCode code, std::string serviceCode, std::string message);
};

}  // namespace zovra::backend
