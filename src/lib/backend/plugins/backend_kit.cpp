/*
 * Implements the four plugin interfaces over one optional App. initializeApp builds the
 * authentication, database and storage once, and the latter two share the authentication's ID
 * token provider. Every accessor throws until that has happened.
 */
#include "backend/plugins/backend_kit.h"

#include "async/loop.h"
#include "backend/core/backend_error.h"

namespace zovra::backend {

std::shared_ptr<BackendKit> BackendKit::shared() {
  // Held by the registrations that bound it, so that it ends with the engine rather than
  // among the static destructors, after the loop and gRPC are gone.
  static std::weak_ptr<BackendKit> current;
  // While any holder keeps the kit, each call returns that same instance; after all have released
  // it, the next call makes a fresh one.
  auto kit = current.lock();
  if (!kit) {
    kit = std::make_shared<BackendKit>();
    current = kit;
  }
  return kit;
}

QCoro::Task<void> BackendKit::initializeApp(BackendOptions options) {
  // After this resumption nothing below suspends, so the check and the emplace cannot interleave
  // with another call.
  co_await async::nextTurn();
  if (_app) {
    // A repeated call with equal options is a no-op; unequal ones throw.
    if (_app->options == options) co_return;
    throw CoreError(ErrorCode::AlreadyExists, "duplicate-app",
                    "The default app is already initialised with other options");
  }
  // Validation runs before any service is built, so a failure leaves _app empty.
  options.validate();
  auto auth = Auth::create({options.apiKey, options.endpoints.identityToolkit, options.endpoints.secureToken});
  const IdTokenProvider idToken = auth->idTokenProvider();
  Firestore firestore({options.projectId, options.endpoints.firestore, options.endpoints.firestoreTls}, idToken);
  Storage storage({options.endpoints.storage, options.storageBucket}, idToken);
  _app.emplace(App{std::move(options), std::move(auth), std::move(firestore), std::move(storage)});
}

const BackendKit::App& BackendKit::app() const {
  if (!_app) {
    throw CoreError(ErrorCode::FailedPrecondition, "no-app",
                    "The backend is used before its default app is initialised: initialise it first");
  }
  return *_app;
}

Firestore BackendKit::firestore() {
  return app().firestore;
}

std::shared_ptr<Auth> BackendKit::auth() {
  return app().auth;
}

Storage BackendKit::storage() {
  return app().storage;
}

}  // namespace zovra::backend
