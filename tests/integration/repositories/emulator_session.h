#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <QByteArray>

#include "app/repositories/auth_repository.h"
#include "async/blocking_wait.h"
#include "backend/auth/auth.h"
#include "backend/plugins/backend_kit.h"
#include "engine/ui_engine.h"
#include "support/peers/auth_emulator.h"
#include "support/peers/firestore_emulator.h"
#include "support/fixture_engine.h"

// What the repository's tests share: the kit on the local emulators, an engine that serves
// the kit's plugins, and the kit's own session standing for the application's sign-in.
namespace zovra::app {

// The application's authentication as far as the repository needs it: the kit's own session.
class EmulatorAuthRepository final : public AuthRepository {
 public:
  explicit EmulatorAuthRepository(std::shared_ptr<backend::Auth> auth) : _auth(std::move(auth)) {}
  QCoro::Task<std::optional<backend::SignInResult>> signInWithGoogle() override { co_return std::nullopt; }
  QCoro::Task<std::optional<backend::SignInResult>> signInWithApple() override { co_return std::nullopt; }
  QCoro::Task<void> signOut() override { return _auth->signOut(); }
  std::optional<backend::User> currentUser() const override { return _auth->currentUser(); }
  async::Stream<std::optional<backend::User>> authStateChanges() const override { return _auth->authStateChanges(); }

 private:
  std::shared_ptr<backend::Auth> _auth;
};

// The project's options pointing at the emulators and at `storageUrl`.
inline backend::BackendOptions emulatorBackendOptions(const testing::FirestoreEmulator& firestore,
                                                      const testing::AuthEmulator& auth, std::string storageUrl) {
  backend::BackendOptions options;
  options.apiKey = testing::AuthEmulator::kApiKey;
  options.appId = "1:1234:web:abcd";
  options.projectId = testing::FirestoreEmulator::kProjectId;
  options.endpoints = {firestore.host(), false, auth.identityToolkitUrl(), auth.secureTokenUrl(), std::move(storageUrl),
                       ""};
  return options;
}

// A running engine on the fixture module whose database and storage plugins are the kit's.
inline std::shared_ptr<ui::UiEngine> startEngineOn(const char* appModule, std::shared_ptr<backend::BackendKit> kit) {
  auto engine = test_support::startFixtureEngine(appModule);
  engine->pluginRegistrar(backend::BackendFirestore::kPluginName)->bind<backend::BackendFirestore>(kit);
  engine->pluginRegistrar(backend::BackendStorage::kPluginName)->bind<backend::BackendStorage>(kit);
  return engine;
}

// Signs the kit in as the emulator's user `subject`; gives the user's id.
inline std::string signInToEmulator(backend::Auth& auth, const std::string& subject, const std::string& email) {
  const QByteArray claims =
      QByteArray::fromStdString(R"({"sub":")" + subject + R"(","email":")" + email + R"(","email_verified":true})");
  const auto credential = backend::AuthCredential::google("access", testing::unsignedIdToken(claims));
  return async::blockingWait(auth.signInWithCredential(credential)).user.uid;
}

}  // namespace zovra::app
