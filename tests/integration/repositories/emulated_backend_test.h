#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <QTest>
#include <gtest/gtest.h>

#include "app/repositories/auth_repository.h"
#include "app/repositories/auth_repository_provider.h"
#include "app/repositories/firebase_storage_repository.h"
#include "app/services/message_area_key_provider.h"
#include "app/services/ui_engine_provider.h"
#include "app/widgets/message_area.h"
#include "async/blocking_wait.h"
#include "backend/plugins/backend_kit.h"
#include "console/console.h"
#include "engine/ui_engine.h"
#include "integration/repositories/emulator_session.h"
#include "peers/storage_fake/storage_fake.h"
#include "state/container.h"
#include "support/peers/auth_emulator.h"
#include "support/peers/firestore_emulator.h"
#include "support/peers/tcp_proxy.h"

// The application's backend as it runs: the kit's database and storage reached through the
// engine, the Firestore emulator (with the repository's rules), the Auth emulator and the
// storage fake, and a user signed in before each test. Needs ZOVRA_FIXTURES_DIR and
// FIXTURE_APP_MODULE.
namespace zovra::app {

inline constexpr const char* kBucket = "demo-zovra.appspot.com";

class EmulatedBackendTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { startBackend(); }

  // Starts the peers and the kit. `databaseAt` gives the address at which the kit reaches the
  // database (a proxy in front of the emulator); by default the emulator's own.
  static void startBackend(const std::function<std::string(const testing::FirestoreEmulator&)>& databaseAt = {}) {
    firestore = std::make_unique<testing::FirestoreEmulator>();
    firestore->start(QStringLiteral(ZOVRA_FIXTURES_DIR "/backend/repository.rules"));
    auth = std::make_unique<testing::AuthEmulator>();
    auth->start();
    storage = std::make_unique<testing::StorageFake>(kBucket);
    kit = backend::BackendKit::shared();
    backend::BackendOptions options = emulatorBackendOptions(*firestore, *auth, storage->baseUrl());
    options.storageBucket = kBucket;
    if (databaseAt) options.endpoints.firestore = databaseAt(*firestore);
    async::blockingWait(kit->initializeApp(options));
  }
  // Starts the peers with a proxy in front of the database, made in `proxy`, through which
  // a suite cuts the kit's connections.
  static void startBackendBehind(std::unique_ptr<testing::TcpProxy>& proxy) {
    startBackend([&proxy](const testing::FirestoreEmulator& emulator) {
      proxy = std::make_unique<testing::TcpProxy>(emulator.port());
      return proxy->host();
    });
  }
  static void TearDownTestSuite() {
    kit.reset();
    storage.reset();
    auth.reset();
    firestore.reset();
  }

  void SetUp() override {
    if (kit->auth()->currentUser()) async::blockingWait(kit->auth()->signOut());
    firestore->reset();
    auth->reset();
    engine = startEngineOn(FIXTURE_APP_MODULE, kit);
    ASSERT_TRUE(engine);
    std::vector<state::Override> overrides{uiEngineProvider.overrideWithValue(engine.get()),
                                           authRepositoryProvider.overrideWithValue(makeAuthRepository())};
    for (auto& extra : moreOverrides()) overrides.push_back(std::move(extra));
    root = state::Container::create(std::move(overrides));
    // The root view holds the message area's handle for as long as it exists.
    rootView = root->listen(messageAreaKeyProvider, [](const auto&, const auto&) {});
    root->read(messageAreaKeyProvider)->bind(&messageArea);
    repository = root->read(storageRepositoryProvider);
    uid = signIn("ann-doc", "ann@example.com");
  }

  // Ends the test's application and waits until no work of it is left running. Such work holds
  // the storage repository, which follows the kit's sign-in shared by every test: it would
  // hear the next test sign in and fail there on the providers of an application that is gone.
  void endApplication() {
    const std::weak_ptr<FirebaseStorageRepository> left = repository;
    rootView.cancel();
    repository.reset();
    root.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return left.expired(); }, 30000)) << "work of the test runs on after it";
  }

  // Further providers a suite replaces in the root container.
  virtual std::vector<state::Override> moreOverrides() { return {}; }

  // The application's authentication in these tests.
  virtual std::shared_ptr<AuthRepository> makeAuthRepository() {
    return std::make_shared<EmulatorAuthRepository>(kit->auth());
  }

  std::string signIn(const std::string& subject, const std::string& email) {
    return signInToEmulator(*kit->auth(), subject, email);
  }

  backend::Firestore db() const { return kit->firestore(); }

  backend::ValueMap read(const std::string& path) const {
    const auto snapshot = async::blockingWait(db().document(path).get());
    EXPECT_TRUE(snapshot.exists()) << path;
    return snapshot.data();
  }

  bool exists(const std::string& path) const { return async::blockingWait(db().document(path).get()).exists(); }

  void write(const std::string& path, backend::ValueMap data) const { async::blockingWait(db().document(path).set(std::move(data))); }

  // The console lines the operation printed, each ended by a line feed, with its result when
  // it has one. Tasks start at once: the capture has to begin before the operation is called.
  template <typename Start>
  auto printed(Start start) {
    std::string lines;
    const console::SinkRegistration capture =
        console::addSink([&lines](std::string_view line) { lines.append(line).append("\n"); });
    if constexpr (std::is_void_v<decltype(async::blockingWait(start()))>) {
      async::blockingWait(start());
      return lines;
    } else {
      auto result = async::blockingWait(start());
      return std::pair{std::move(result), lines};
    }
  }

  static inline std::unique_ptr<testing::FirestoreEmulator> firestore;
  static inline std::unique_ptr<testing::AuthEmulator> auth;
  static inline std::unique_ptr<testing::StorageFake> storage;
  static inline std::shared_ptr<backend::BackendKit> kit;
  std::shared_ptr<ui::UiEngine> engine;
  std::shared_ptr<state::Container> root;
  MessageArea messageArea;
  async::Subscription rootView;
  std::shared_ptr<FirebaseStorageRepository> repository;
  std::string uid;
};

}  // namespace zovra::app
