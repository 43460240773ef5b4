/*
 * Checks that host::registerNativePlugins puts one BackendKit on the engine under the backend
 * service types, and how that kit's initialization behaves. Services refuse use before
 * initializeApp, options without an API key leave it uninitialized, and a repeat with equal
 * options is accepted while different options are refused.
 */
#include <grpc/grpc.h>
#include <gtest/gtest.h>

#include "async/blocking_wait.h"
#include "backend/core/backend_error.h"
#include "backend/plugins/backend_kit.h"
#include "engine/ui_engine.h"
#include "host/native_plugins.h"
#include "support/fixture_engine.h"

// The host registers the kit's plugins; the application finds them on the engine by name.
namespace zovra::backend {
namespace {

// Options that pass validation; the endpoints are local addresses with TLS off.
BackendOptions usableOptions() {
  BackendOptions options;
  options.apiKey = "key";
  options.appId = "1:2:web:3";
  options.projectId = "demo-zovra";
  options.storageBucket = "demo-zovra.appspot.com";
  options.endpoints = {"127.0.0.1:1", false, "http://127.0.0.1:1/v1", "http://127.0.0.1:1/v1", "http://127.0.0.1:1", ""};
  return options;
}

// Returns the code of the CoreError the action throws, or records a failure and returns Unknown
// when it throws nothing.
ErrorCode coreFailure(const std::function<void()>& action) {
  try {
    action();
  } catch (const CoreError& error) {
    return error.code();
  }
  ADD_FAILURE() << "no failure";
  return ErrorCode::Unknown;
}

TEST(BackendPlugins, TheHostRegistersOneKitUnderTheFourServiceNames) {
  auto engine = test_support::startFixtureEngine(FIXTURE_APP_MODULE);
  host::registerNativePlugins(*engine);

  auto core = engine->plugin<BackendCore>();
  auto firestore = engine->plugin<BackendFirestore>();
  auto auth = engine->plugin<BackendAuth>();
  auto storage = engine->plugin<BackendStorage>();
  // Casting each plugin to BackendKit compares the objects themselves, showing one kit serves
  // core, database and storage.
  EXPECT_EQ(static_cast<BackendKit*>(core.get()), static_cast<BackendKit*>(firestore.get()));
  EXPECT_EQ(static_cast<BackendKit*>(core.get()), static_cast<BackendKit*>(storage.get()));
  // App Check is checked only by its registrar name.
  EXPECT_NE(engine->pluginRegistrar("BackendAppCheckPlugin"), nullptr);

  EXPECT_FALSE(core->isInitialized());
  // Before initializeApp, asking for a service throws FailedPrecondition instead of returning one.
  EXPECT_EQ(coreFailure([&] { auth->auth(); }), ErrorCode::FailedPrecondition);
  EXPECT_EQ(coreFailure([&] { firestore->firestore(); }), ErrorCode::FailedPrecondition);

  BackendOptions incomplete = usableOptions();
  incomplete.apiKey.clear();
  EXPECT_EQ(coreFailure([&] { async::blockingWait(core->initializeApp(incomplete)); }), ErrorCode::InvalidArgument);
  // The refused options changed nothing: the kit is still uninitialized.
  EXPECT_FALSE(core->isInitialized());

  async::blockingWait(core->initializeApp(usableOptions()));
  EXPECT_TRUE(core->isInitialized());
  // Initializing again with equal options is accepted, while a different project ID gives
  // AlreadyExists.
  EXPECT_NO_THROW(async::blockingWait(core->initializeApp(usableOptions())));
  BackendOptions other = usableOptions();
  other.projectId = "another";
  EXPECT_EQ(coreFailure([&] { async::blockingWait(core->initializeApp(other)); }), ErrorCode::AlreadyExists);

  // The same auth instance comes back on each call, and nobody is signed in yet.
  EXPECT_EQ(auth->auth(), auth->auth());
  EXPECT_EQ(auth->auth()->currentUser(), std::nullopt);
  // Storage and database references are built from paths alone, so these lines leave gRPC
  // untouched for the check below.
  EXPECT_EQ(storage->storage().ref("debug_logs/t/0.jpg").fullPath(), "debug_logs/t/0.jpg");
  EXPECT_EQ(firestore->firestore().collection("users").document("u1").path(), "users/u1");
  // gRPC starts, and the database's channel is made, with the first database call.
  EXPECT_FALSE(grpc_is_initialized());
}

}  // namespace
}  // namespace zovra::backend
