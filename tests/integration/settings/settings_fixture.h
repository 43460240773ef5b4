/*
 * Fixture for the settings dialog tests. SettingsDialogTest extends the emulated-backend test,
 * overrides the preferences store and app config, registers the real capture and playback plugins,
 * and binds the browser link opener, the player probe and the relaunch probe. Tests show the
 * dialog with open, switch tabs with select, merge and reload the user record with changeRecord,
 * and look up widgets by name with find. TearDown removes the window before releasing the audio
 * plugins, so pages can drop their recordings first.
 */
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QApplication>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "app/features/settings/settings_dialog.h"
#include "app/providers/user_info_provider.h"
#include "app/services/app_config_provider.h"
#include "app/services/preferences_store_provider.h"
#include "app/widgets/labels.h"
#include "async/loop.h"
#include "integration/repositories/emulated_backend_test.h"
#include "plugins/audio_capture/audio_capture_plugin.h"
#include "plugins/audio_capture/audio_capture_registration.h"
#include "plugins/audio_playback/audio_playback_plugin.h"
#include "plugins/audio_playback/audio_playback_registration.h"
#include "plugins/relaunch/relaunch_plugin.h"
#include "support/screen_window.h"
#include "support/sign_in_test_support.h"

namespace zovra::app {

// Passes every call on to the real player and keeps what it was asked.
class PlayerProbe final : public plugins::AudioPlaybackPlugin {
 public:
  // Subscribes in the constructor and keeps the subscription in _states, so every state change of
  // the real player is collected for as long as the probe lives.
  explicit PlayerProbe(std::shared_ptr<plugins::AudioPlaybackPlugin> real) : _real(std::move(real)) {
    _states = _real->stateChanges().subscribe([this](const plugins::PlayerState& state) { states.push_back(state); });
  }

  // Records the bytes and type before forwarding, so a play call is counted even if the real
  // player fails it.
  QCoro::Task<void> play(QByteArray bytes, std::string mimeType) override {
    played.emplace_back(bytes, mimeType);
    return _real->play(std::move(bytes), std::move(mimeType));
  }
  QCoro::Task<void> stop() override {
    ++stops;
    return _real->stop();
  }
  QCoro::Task<void> release() override {
    ++releases;
    return _real->release();
  }
  // Returns the real player's stream, so callers see the same events the probe collects.
  async::Stream<plugins::PlayerState> stateChanges() override { return _real->stateChanges(); }

  std::vector<std::pair<QByteArray, std::string>> played;
  std::vector<plugins::PlayerState> states;
  int stops = 0;
  int releases = 0;

 private:
  std::shared_ptr<plugins::AudioPlaybackPlugin> _real;
  async::Subscription _states;
};

// Records each relaunch instead of starting a new copy.
class RelaunchProbe final : public plugins::RelaunchPlugin {
 public:
  // Completes on a later turn, like a real relaunch. The environment is stored before the refusal
  // is thrown, so refused attempts are counted too.
  QCoro::Task<void> relaunch(plugins::RelaunchEnvironment environment) override {
    co_await async::nextTurn();
    environments.push_back(std::move(environment));
    if (refuse) throw plugins::RelaunchError("The new copy could not be started");
  }

  std::vector<plugins::RelaunchEnvironment> environments;
  bool refuse = false;
};

// The settings dialog over the application's real providers, the emulators, the real recorder
// and player of the test's private PulseAudio server; link opener and relaunch are probes.
class SettingsDialogTest : public EmulatedBackendTest {
 protected:
  static AppConfig config() {
    AppConfig config;
    config.about.websiteAddress = "https://www.example.org";
    config.about.websiteDomain = "example.org";
    config.about.copyrightLabel = "Copyright";
    config.about.copyrightHolder = "© 2026 Example Health";
    return config;
  }

  // Replaces the application's preferences store and config with the fixture's store and test
  // config.
  std::vector<state::Override> moreOverrides() override {
    return {preferencesStoreProvider.overrideWithValue(store), appConfigProvider.overrideWithValue(config())};
  }

  void SetUp() override {
    EmulatedBackendTest::SetUp();
    plugins::registerAudioCapturePlugin(*engine->pluginRegistrar(plugins::AudioCapturePlugin::kPluginName));
    plugins::registerAudioPlaybackPlugin(*engine->pluginRegistrar(plugins::AudioPlaybackPlugin::kPluginName));
    // The probe wraps the registered real player, and the binding that follows makes the
    // application receive the probe, so registration must come first.
    player = std::make_shared<PlayerProbe>(engine->plugin<plugins::AudioPlaybackPlugin>());
    engine->pluginRegistrar(plugins::AudioPlaybackPlugin::kPluginName)->bind<plugins::AudioPlaybackPlugin>(player);
    engine->pluginRegistrar(plugins::LinkOpenerPlugin::kPluginName)->bind<plugins::LinkOpenerPlugin>(browser);
    engine->pluginRegistrar(plugins::RelaunchPlugin::kPluginName)->bind<plugins::RelaunchPlugin>(relauncher);
  }

  void TearDown() override {
    // Destroying the window first lets pages stop their recordings, and the 50 ms wait lets that
    // cleanup run before the plugins are released.
    shown.reset();
    QTest::qWait(50);
    async::blockingWait(engine->plugin<plugins::AudioCapturePlugin>()->release());
    async::blockingWait(player->release());
  }

  // Stores `record` as the user's document and opens the dialog once the record is shown.
  void open(const backend::ValueMap& record) {
    write("users/" + uid, record);
    openOnStoredRecord();
  }

  void openOnStoredRecord() {
    shown = std::make_unique<ScreenWindow>(std::make_unique<QWidget>());
    showSettingsDialog(*shown->screen(), root);
    dialog = shown->find<SettingsDialog>("SettingsDialog");
    ASSERT_TRUE(dialog);
    // The profile of the stored record, not the empty one shown before it arrives.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          // The email label reads "null" while the empty profile is shown, before the stored
          // record arrives.
          auto* email = shown->find<ElidedLabel>("ProfileEmail");
          return email && email->text() != "null";
        },
        10000));
    QApplication::processEvents();
  }

  // Asserts that the tab is offered, clicks the widget named by toString(tab), and expects the
  // selection to change at once.
  void select(SettingsTab tab) {
    const auto& tabs = dialog->tabs();
    const auto at = std::find(tabs.begin(), tabs.end(), tab);
    ASSERT_NE(at, tabs.end()) << toString(tab);
    QTest::mouseClick(shown->find<QWidget>(toString(tab).c_str()), Qt::LeftButton);
    ASSERT_EQ(dialog->selectedTab(), tab);
    QApplication::processEvents();
  }

  // Re-reads the user record after `change` was merged into it.
  void changeRecord(const backend::ValueMap& change) {
    // A merged set keeps the document's other fields, and the invalidation makes the provider read
    // the record again.
    async::blockingWait(db().document("users/" + uid).set(change, backend::SetOptions::merged()));
    root->invalidate(userInfoProvider);
  }

  template <typename T = QWidget>
  T* find(const char* name) const {
    return shown->find<T>(name);
  }

  // Declared before store, so the temporary folder exists when the preferences file path is built.
  QTemporaryDir folder;
  std::shared_ptr<PreferencesStore> store = std::make_shared<PreferencesStore>(folder.filePath("preferences.ini"));
  std::shared_ptr<BrowserLinkOpener> browser = std::make_shared<BrowserLinkOpener>();
  std::shared_ptr<RelaunchProbe> relauncher = std::make_shared<RelaunchProbe>();
  std::shared_ptr<PlayerProbe> player;
  std::unique_ptr<ScreenWindow> shown;
  // Becomes null when the dialog deletes itself on closing, which tests check.
  QPointer<SettingsDialog> dialog;
};

// No patient count or photo address, so the profile shows 0 patients and no Photo URL row.
inline const backend::ValueMap kUser{{"email", "ann@example.com"}, {"firstName", "Ann"}, {"lastName", "Doc"},
                                     {"isDeveloper", false},        {"isApproved", true}, {"debugMode", false}};

// Takes the record by value and overwrites or adds each changed key, leaving kUser itself
// unchanged.
inline backend::ValueMap with(backend::ValueMap record, const backend::ValueMap& change) {
  for (const auto& [key, value] : change) record[key] = value;
  return record;
}

}  // namespace zovra::app
