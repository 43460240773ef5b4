#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>

#include "app/repositories/auth_repository.h"
#include "backend/auth/user.h"
#include "state/async_notifier.h"

namespace zovra::app {

// The value of an action that yields nothing but its outcome.
struct Done {
  bool operator==(const Done&) const = default;
};

// The sign-in screen's actions. Its value carries no data: idle (data) at first, loading
// while an action runs, then data, or the failure that escaped the action. A sign-in that the
// user did not finish, or that failed inside the provider, ends as data.
class AuthController final : public state::AsyncNotifier<Done> {
 public:
  QCoro::Task<Done> build() override;

  // Each completes when the action has ended; the outcome is in the value, never thrown.
  QCoro::Task<void> signInWithGoogle();
  QCoro::Task<void> signInWithApple();
  QCoro::Task<void> signOut();

 private:
  using SignIn = QCoro::Task<std::optional<backend::SignInResult>> (AuthRepository::*)();

  // Loading, then the outcome of `body`.
  QCoro::Task<void> act(std::function<QCoro::Task<void>()> body);
  QCoro::Task<void> signIn(std::string announcement, SignIn start);
  // Merges the provider's identity into the user's document.
  QCoro::Task<void> handleUserCredential(std::optional<backend::SignInResult> result);
};

// Kept for the whole run.
extern const state::AsyncNotifierProvider<AuthController> authControllerProvider;

}  // namespace zovra::app
