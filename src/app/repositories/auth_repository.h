#pragma once

#include <optional>

#include <QCoro/QCoroTask>

#include "async/stream.h"
#include "backend/auth/user.h"

namespace zovra::app {

// How the rest of the application reaches authentication: the backend's signed-in user is
// what the whole application means by the signed-in user.
class AuthRepository {
 public:
  virtual ~AuthRepository() = default;

  // None when the user did not complete the sign-in or it failed.
  virtual QCoro::Task<std::optional<backend::SignInResult>> signInWithGoogle() = 0;
  virtual QCoro::Task<std::optional<backend::SignInResult>> signInWithApple() = 0;
  virtual QCoro::Task<void> signOut() = 0;
  virtual std::optional<backend::User> currentUser() const = 0;
  virtual async::Stream<std::optional<backend::User>> authStateChanges() const = 0;
};

}  // namespace zovra::app
