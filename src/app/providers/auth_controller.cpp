/*
 * Runs the sign-in screen's actions. Each public action goes through act, which sets loading, runs
 * the body under guard and stores whatever outcome guard returns, so a failure ends up in the
 * value instead of being thrown to the caller. The two sign-ins share signIn, which calls the
 * chosen repository method through a member pointer and passes the result to handleUserCredential.
 * That step reads the stored user record first. If the record cannot be read, it merges only the
 * provider's identity; otherwise it saves a full record built from the stored one. Console lines
 * report each step but only say whether a name was given.
 */
#include "app/providers/auth_controller.h"

#include <memory>
#include <utility>

#include "app/providers/signed_in_user_record.h"
#include "app/repositories/auth_repository_provider.h"
#include "app/repositories/firebase_storage_repository.h"
#include "console/console.h"

namespace zovra::app {
namespace {

using console::printLine;

// Names stay off the console: the line tells only whether the provider gave one.
std::string given(const std::string& name) { return name.empty() ? "(empty)" : "(given)"; }

// The record's id and the keys it holds a value for.
std::string described(const UserModel& record) {
  backend::ValueMap held;
  // Keys whose value is null are dropped, so the line lists only the fields the record actually
  // holds.
  for (auto& [key, value] : record.toJson())
    if (!value.isNull()) held.emplace(key, std::move(value));
  return "UserModel(uid: " + record.uid() + ", " + backend::keyNames(held) + ")";
}

}  // namespace

const state::AsyncNotifierProvider<AuthController> authControllerProvider("authControllerProvider",
                                                                           state::Lifetime::keepAlive);

QCoro::Task<Done> AuthController::build() { co_return Done{}; }

QCoro::Task<void> AuthController::signInWithGoogle() {
  return act([this] { return signIn("signing in with google", &AuthRepository::signInWithGoogle); });
}

QCoro::Task<void> AuthController::signInWithApple() {
  return act([this] { return signIn("signing in with apple", &AuthRepository::signInWithApple); });
}

QCoro::Task<void> AuthController::signOut() {
  return act([this] { return ref().read(authRepositoryProvider)->signOut(); });
}

QCoro::Task<void> AuthController::act(std::function<QCoro::Task<void>()> body) {
  auto self = keepAlive();
  setState(State::loading());
  State outcome = co_await guard(std::move(body));
  setState(std::move(outcome));
}

QCoro::Task<void> AuthController::signIn(std::string announcement, SignIn start) {
  printLine(announcement);
  const std::shared_ptr<AuthRepository> repository = ref().read(authRepositoryProvider);
  // Calls whichever AuthRepository member `start` points to, such as signInWithGoogle, on the
  // repository that was read just before.
  auto signingIn = ((*repository).*start)();
  std::optional<backend::SignInResult> result = co_await std::move(signingIn);
  printLine("credential: " + (result ? result->user.uid : std::string("null")));
  co_await handleUserCredential(std::move(result));
}

QCoro::Task<void> AuthController::handleUserCredential(std::optional<backend::SignInResult> result) {
  // A sign-in that produced no result, such as one the user did not finish, writes nothing and
  // lets act end as data.
  if (!result) co_return;
  const backend::User& user = result->user;
  const ProviderNames names = providerNames(*result);
  printLine("firstName: " + given(names.firstName));
  printLine("lastName: " + given(names.lastName));

  const auto storage = ref().read(storageRepositoryProvider);
  const std::optional<UserModel> stored = co_await storage->readUser(user.uid);
  if (!stored) {
    // Saving a record built on an unread one would reset its flags (onboarding, debug mode)
    // to their defaults: only what the provider supplied is merged.
    printLine("stored user unreadable, merging only the provider's identity for uid: " + user.uid);
    co_await storage->updateUser(user.uid, providerIdentity(user, names));
    co_return;
  }
  // Only reached with a stored record that was read, which signedInUserRecord combines with the
  // provider's user and names.
  const UserModel record = signedInUserRecord(user, names, *stored);
  printLine("userModel: " + described(record));
  printLine("saving user with uid: " + record.uid());
  co_await storage->saveUser(record);
}

}  // namespace zovra::app
