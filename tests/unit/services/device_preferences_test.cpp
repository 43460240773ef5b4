/*
 * Tests the device preference providers on top of a file-backed PreferencesStore. Each value
 * starts from its default, is held in the container as soon as it is set, is written to the store
 * in the background and is read back by a new container opened on the same file. A store that
 * cannot be written keeps the value for the run and reports the failure on the console instead of
 * as an unhandled error.
 */
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "app/services/device_preferences_providers.h"
#include "app/services/preferences_store_provider.h"
#include "async/detached.h"
#include "async/loop.h"
#include "state/container.h"
#include "support/console_capture.h"

namespace zovra::app {
namespace {

class DevicePreferences : public ::testing::Test {
 protected:
  // A run of the application on this computer: the store opened from its file, a new container.
  std::shared_ptr<state::Container> run() {
    // Each call replaces store with a fresh one on the same file, so consecutive runs share
    // whatever earlier runs wrote.
    store = std::make_shared<PreferencesStore>(folder.filePath("preferences.ini"));
    return state::Container::create({preferencesStoreProvider.overrideWithValue(store)});
  }

  // Sets the preference, checks it is held at once and stored, and read back by the next run.
  template <typename P>
  void expectKeptAcrossRuns(const P& provider, typename P::Value defaultValue, typename P::Value value) {
    const char* key = P::NotifierType::kKey;
    auto first = run();
    EXPECT_EQ(first->read(provider), defaultValue) << key << " at the start of a run";
    first->notifier(provider)->set(value);
    EXPECT_EQ(first->read(provider), value) << key << " is held before the write ends";
    // Lets the background write finish before the next run opens the file.
    async::runPendingWork();
    auto second = run();
    EXPECT_EQ(second->read(provider), value) << key << " in the next run";
  }

  QTemporaryDir folder;
  std::shared_ptr<PreferencesStore> store;
};

TEST_F(DevicePreferences, StartFromTheirDefaultsAndKeepWhatIsSetAcrossRuns) {
  expectKeptAcrossRuns(numpadEnabledProvider, false, true);
  // The runs follow on from each other: this call starts from true because the previous call
  // stored it.
  expectKeptAcrossRuns(numpadEnabledProvider, true, false);
  expectKeptAcrossRuns(silenceThresholdProvider, -30.0, -47.25);
  expectKeptAcrossRuns(selectedMicrophoneIdProvider, std::nullopt, "alsa_input.usb-headset");
  expectKeptAcrossRuns(selectedMicrophoneIdProvider, "alsa_input.usb-headset", std::nullopt);
  // store here is the one opened by the last run, after none was chosen.
  EXPECT_EQ(store->readString("selectedMicrophoneId"), std::nullopt) << "choosing none removes the key";
}

TEST_F(DevicePreferences, KeepTheValueWhenTheStoreCannotBeWrittenAndSayWhyWithoutARestart) {
  std::vector<std::string> unhandled;
  // Any error escaping the async work is collected here. The handler is cleared after the pending
  // work so later tests are unaffected.
  async::setUnhandledErrorHandler(
      [&](std::exception_ptr error) { unhandled.push_back(async::errorText(error)); });
  test_support::ConsoleCapture console;
  auto root = state::Container::create(
      {preferencesStoreProvider.overrideWithValue(std::make_shared<PreferencesStore>("/proc/zovra/preferences.ini"))});
  root->notifier(silenceThresholdProvider)->set(-12);
  async::runPendingWork();
  async::setUnhandledErrorHandler({});
  EXPECT_EQ(root->read(silenceThresholdProvider), -12);
  EXPECT_TRUE(unhandled.empty()) << "a setting that is not saved is no reason to restart: " << unhandled.front();
  EXPECT_TRUE(console.printed("The device settings could not be saved: the file /proc/zovra/preferences.ini could not "
                              "be written: the folder /proc/zovra does not exist and cannot be made"));
}

}  // namespace
}  // namespace zovra::app
