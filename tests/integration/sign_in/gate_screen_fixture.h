#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <QByteArray>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "app/repositories/firebase_auth_repository.h"
#include "app/services/preferences_store.h"
#include "app/services/preferences_store_provider.h"
#include "app/services/web_portal_address_provider.h"
#include "backend/value.h"
#include "integration/repositories/emulated_backend_test.h"
#include "plugins/display_info/linux/qt_display_info_plugin.h"
#include "support/recording_window_control.h"
#include "support/sign_in_test_support.h"

// The gate screens with the application's real providers over the Auth and Firestore
// emulators; only the window and the browser are the tests' own.
namespace zovra::app {

inline const std::string kPortal = "https://portal.example.com";

// The restore of the gate screens, as the window control sees it (Xvfb's display is 1280 x 1024).
inline const std::vector<std::string> kRestoreCalls{"setBounds 240,212 800x600",
                                                    "setTitleBarStyle normal, buttons shown", "setMinimumSize 700x500"};

inline const backend::ValueMap kUser{{"email", "ann@example.com"}, {"firstName", "Ann"}, {"lastName", "Doc"},
                                     {"isDeveloper", false},        {"isApproved", true}, {"debugMode", false}};

class GateScreens : public EmulatedBackendTest {
 protected:
  static void SetUpTestSuite() {
    // The Google part of the sign-out finds no session bus and fails at once, touching no keyring.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/zovra-test-bus");
    EmulatedBackendTest::SetUpTestSuite();
  }

  std::shared_ptr<AuthRepository> makeAuthRepository() override {
    return std::make_shared<FirebaseAuthRepository>(kit->auth(), browser, portalSettings(kPortal));
  }

  std::vector<state::Override> moreOverrides() override {
    return {webPortalAddressProvider.overrideWithValue(kPortal), preferencesStoreProvider.overrideWithValue(store)};
  }

  void SetUp() override {
    EmulatedBackendTest::SetUp();
    engine->pluginRegistrar(plugins::WindowControlPlugin::kPluginName)->bind<plugins::WindowControlPlugin>(window);
    engine->pluginRegistrar(plugins::DisplayInfoPlugin::kPluginName)
        ->bind<plugins::DisplayInfoPlugin>(std::make_shared<plugins::QtDisplayInfoPlugin>());
    engine->pluginRegistrar(plugins::LinkOpenerPlugin::kPluginName)->bind<plugins::LinkOpenerPlugin>(browser);
  }

  std::string appleToken(const std::string& subject, const std::string& email) const {
    return testing::unsignedIdToken(
        QByteArray::fromStdString(R"({"sub":")" + subject + R"(","email":")" + email + R"(","email_verified":true})"));
  }

  // The calls the window control got from here on, once `count` of them have come.
  std::vector<std::string> callsAfter(std::size_t start, std::size_t count) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->calls.size() >= start + count; }, 5000));
    return {window->calls.begin() + static_cast<long>(std::min(start, window->calls.size())), window->calls.end()};
  }

  QTemporaryDir folder;
  std::shared_ptr<PreferencesStore> store = std::make_shared<PreferencesStore>(folder.filePath("preferences.ini"));
  std::shared_ptr<BrowserLinkOpener> browser = std::make_shared<BrowserLinkOpener>();
  std::shared_ptr<test_support::RecordingWindowControl> window =
      std::make_shared<test_support::RecordingWindowControl>();
};

}  // namespace zovra::app
