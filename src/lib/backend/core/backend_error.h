#pragma once

#include <ostream>
#include <stdexcept>
#include <string>

namespace zovra::backend {

// The canonical failure kinds the backend services report, in the order of their wire numbers.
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
