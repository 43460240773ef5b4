/*
 * Drives the settings dialog through the fixture's real providers, emulated backend and audio
 * server. The tests check which tabs are offered, what each page shows and what it writes to the
 * user record or the preferences store. They also cover the microphone test, the website link,
 * sign-out and the developer tools. Most tests open the dialog with open; some build a
 * ScreenWindow around a bare MicrophoneSection. Widgets are clicked by object name, and
 * QTest::qWaitFor polls until asynchronous writes or reloads land. Where a ManualScheduler is
 * installed through ScopedScheduler, delays such as the test's limit or the website delay pass
 * only when advance is called.
 */
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTest>
#include <gtest/gtest.h>

#include "app/features/settings/microphone_section.h"
#include "app/features/settings/model_selector.h"
#include "app/features/settings/threshold_slider.h"
#include "app/features/settings/wrap_list_tile.h"
#include "app/providers/ai_session_flags.h"
#include "app/providers/user_info_provider.h"
#include "app/services/audio_recorder_providers.h"
#include "app/services/device_preferences_providers.h"
#include "app/widgets/button.h"
#include "app/widgets/labels.h"
#include "app/widgets/overlays.h"
#include "app/widgets/toggle_switch.h"
#include "async/manual_scheduler.h"
#include "backend/core/backend_error.h"
#include "error_reporting/error_reporter.h"
#include "integration/settings/settings_fixture.h"
#include "peers/error_ingest/error_ingest_fake.h"
#include "plugins/audio_capture/audio_capture_error.h"
#include "support/audio_samples.h"
#include "support/console_capture.h"
#include "support/layout_checks.h"
#include "support/mic_feeder.h"

namespace zovra::app {
namespace {

using namespace std::chrono_literals;
using backend::Value;

// Keeps the order findChildren returns, so a comparison with an expected vector also checks the
// order of the labels.
std::vector<std::string> texts(const QList<QLabel*>& labels) {
  std::vector<std::string> result;
  for (const QLabel* label : labels) result.push_back(label->text().toStdString());
  return result;
}

// Joins each InfoRow's label and value with one space, giving strings such as "First Name Ann".
// Every InfoRow is assumed to hold both an InfoLabel and an InfoValue child.
std::vector<std::string> infoRows(QWidget& page) {
  std::vector<std::string> rows;
  for (const QWidget* row : page.findChildren<QWidget*>(QStringLiteral("InfoRow"))) {
    rows.push_back(row->findChild<QLabel*>(QStringLiteral("InfoLabel"))->text().toStdString() + " " +
                   row->findChild<ElidedLabel*>(QStringLiteral("InfoValue"))->text().toStdString());
  }
  return rows;
}

// Starts as a non-developer with five tabs, then merges developer fields into the record. It
// checks that the sixth tab appears, that the selection survives the change of the tab list, and
// that removing the flag while the developer tab is selected falls back to Profile.
TEST_F(SettingsDialogTest, TheTabsFollowTheDeveloperFlagAndEachPageLivesOnlyWhileItsTabIsSelected) {
  open(kUser);
  EXPECT_EQ(dialog->tabs(), (std::vector<SettingsTab>{SettingsTab::profile, SettingsTab::settings,
                                                       SettingsTab::notePrefs, SettingsTab::about,
                                                       SettingsTab::signOut}));
  EXPECT_EQ(dialog->selectedTab(), SettingsTab::profile);
  EXPECT_EQ(infoRows(*dialog->content()),
            (std::vector<std::string>{"First Name Ann", "Last Name Doc", "Patients seen: 0"}))
      << "no patient count reads 0; no photo, no Photo URL row";
  // The profile of a record without a photo or patient count is checked against a stored picture.
  EXPECT_TRUE(shown->picture("settings-profile"));

  // A QPointer becomes null once its widget is deleted, which is how the test observes the profile
  // page being destroyed when another tab is chosen.
  QPointer<QWidget> profile = dialog->content();
  select(SettingsTab::about);
  EXPECT_TRUE(profile.isNull()) << "the page of the tab left is gone";

  changeRecord({{"isDeveloper", true},
                {"debugMode", true},
                {"patientsSeen", 12},
                {"photoURL", "http://127.0.0.1:9/ann.png"}});
  // The merge and the provider reload are asynchronous, so the test polls for up to ten seconds
  // until the developer tab is added.
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->tabs().size() == 6; }, 10000));
  EXPECT_EQ(dialog->tabs().back(), SettingsTab::developer);
  EXPECT_EQ(dialog->selectedTab(), SettingsTab::about) << "the selection stays";
  select(SettingsTab::profile);
  EXPECT_EQ(infoRows(*dialog->content()),
            (std::vector<std::string>{"First Name Ann", "Last Name Doc", "Patients seen: 12", "Developer Mode Enabled",
                                      "Debug Mode Enabled", "Photo URL http://127.0.0.1:9/ann.png"}));
  EXPECT_TRUE(shown->picture("settings-profile-developer"));

  // Choosing a model re-reads the record; the record held meanwhile keeps the tab.
  select(SettingsTab::developer);
  EXPECT_TRUE(shown->picture("settings-developer"));
  int reloads = 0;
  // Counts the refreshing states of the user record and checks on every notification that the
  // developer tab stays selected. A reload that briefly dropped the tab would fail here.
  auto watching = root->listen(userInfoProvider, [&](const auto&, const auto& next) {
    if (next.isRefreshing()) ++reloads;
    EXPECT_EQ(dialog->selectedTab(), SettingsTab::developer);
  });
  // Opens the model drop-down and clicks its first entry. The wait below expects that entry's name
  // to be written to the user document.
  routing::Overlay* models = dialog->findChild<ModelSelector*>(QStringLiteral("ModelSelector"))->dropDown()->open();
  QTest::mouseClick(models->content()->findChildren<QWidget*>()[0], Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return read("users/" + uid)["modelName"] == Value("gemini-2.5-flash"); }, 10000));
  // Waits both for a refresh to have begun and for it to have ended, so the check after it sees
  // the reloaded record.
  ASSERT_TRUE(QTest::qWaitFor([&] { return reloads > 0 && !root->read(userInfoProvider).isRefreshing(); }, 10000));
  EXPECT_EQ(dialog->selectedTab(), SettingsTab::developer);
  // Cancelled before the developer flag is removed below, because the fallback to Profile would
  // fail the listener's assertion.
  watching.cancel();

  changeRecord({{"isDeveloper", false}});
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->tabs().size() == 5; }, 10000));
  EXPECT_EQ(dialog->selectedTab(), SettingsTab::profile) << "a tab no longer offered falls back to Profile";
  EXPECT_NE(find("ProfileName"), nullptr);
}

// Both the large window and the minimum size are checked on every tab, once the developer tab is
// also present.
TEST_F(SettingsDialogTest, EveryTabShowsWholeInTheLargeWindowAndAtItsMinimum) {
  open(with(kUser, {{"isDeveloper", true}}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->tabs().size() == 6; }, 10000));
  for (const QSize size : {QSize(800, 600), QSize(700, 500)}) {
    shown->resize(size);
    for (std::size_t index = 0; index < dialog->tabs().size(); ++index) {
      const SettingsTab tab = dialog->tabs()[index];
      // Failures name the tab and the window width, since the same assertions repeat twelve times.
      SCOPED_TRACE(toString(tab) + " at " + std::to_string(size.width()));
      select(tab);
      // Strips the "SettingsTab." prefix. A tab printed as SettingsTab.about at 800 by 600 gives
      // the picture name settings-about-800x600.
      const std::string name = "settings-" + toString(tab).substr(std::string("SettingsTab.").size()) + "-" +
                               std::to_string(size.width()) + "x" + std::to_string(size.height());
      EXPECT_TRUE(shown->picture(name));
      // Both checks return the names of offending widgets, so an empty vector means nothing is
      // clipped and every elided text has a tooltip.
      EXPECT_EQ(clippedWidgets(*dialog), std::vector<std::string>{});
      EXPECT_EQ(elisionsWithoutTooltip(*dialog), std::vector<std::string>{});
    }
  }
}

// Walks the settings page: the hotkey legend, the numpad and onboarding switches, the microphone
// choice and the silence threshold. Each checks what is shown and what is stored.
TEST_F(SettingsDialogTest, TheSettingsTabWritesEachSettingAndShowsAStoredThresholdClamped) {
  open(kUser);
  select(SettingsTab::settings);
  auto* section = dialog->findChild<MicrophoneSection*>(QStringLiteral("MicrophoneSection"));
  // The microphone drop-down exists only after the device list has loaded.
  ASSERT_TRUE(QTest::qWaitFor([&] { return section->microphones() != nullptr; }, 10000));
  EXPECT_TRUE(shown->picture("settings-settings"));

  // The legend names the set in force.
  auto* legend = find<WrapListTile>("HotKeys")->findChild<QLabel*>(QStringLiteral("TileSubtitle"));
  // By default the legend's first line gives F12 as the start key. Turning on the numpad set
  // should change only that key to "*", with the last line unchanged.
  EXPECT_TRUE(legend->text().startsWith("Start/Send Picture: F12 \n")) << legend->text().toStdString();
  QTest::mouseClick(find("NumpadSwitch"), Qt::LeftButton);
  EXPECT_TRUE(QTest::qWaitFor([&] { return legend->text().startsWith("Start/Send Picture: * \n"); }, 5000))
      << legend->text().toStdString();
  EXPECT_TRUE(legend->text().endsWith("Paste Whole Note: Ctrl+/"));
  // The preference is written asynchronously after the legend has already changed.
  ASSERT_TRUE(QTest::qWaitFor([&] { return store->readBool("numpadEnabled") == true; }, 5000));
  EXPECT_TRUE(shown->picture("settings-settings-numpad"));

  auto* onboarding = find<ToggleSwitch>("OnboardingSwitch");
  // The current state is read first, so the test holds whether or not the record starts with
  // onboarding completed.
  const bool before = onboarding->isChecked();
  QTest::mouseClick(onboarding, Qt::LeftButton);
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return read("users/" + uid)["onBoardingCompleted"] == Value(!before); }, 10000));

  // The microphone: none stored shows the first device and stores nothing; a choice is stored;
  // an id no device has shows the first device again and is left as it is.
  DropDown* microphones = section->microphones();
  // The first entry is shown while nothing is stored, and no key is written for that default.
  ASSERT_GE(microphones->entries().size(), 2) << "the private server offers its microphone and the speaker loopback";
  EXPECT_EQ(microphones->currentIndex(), 0);
  EXPECT_FALSE(store->readString("selectedMicrophoneId").has_value());
  routing::Overlay* menu = microphones->open();
  // Clicks the second entry of the opened menu, which should be both stored and shown.
  QTest::mouseClick(menu->content()->findChildren<QWidget*>()[1], Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return store->readString("selectedMicrophoneId").has_value(); }, 5000));
  EXPECT_EQ(microphones->currentIndex(), 1);
  // Writes an id that no device has straight through the provider. The UI falls back to the first
  // entry, while the stored value stays as written.
  async::blockingWait(root->notifier(selectedMicrophoneIdProvider)->write("unplugged"));
  QApplication::processEvents();
  EXPECT_EQ(section->microphones()->currentIndex(), 0);
  EXPECT_EQ(store->readString("selectedMicrophoneId"), "unplugged");

  // The threshold: a stored level beyond the range shows clamped and is not rewritten; each
  // move of the slider is written.
  async::blockingWait(root->notifier(silenceThresholdProvider)->write(-60));
  QApplication::processEvents();
  // The slider shows -50 for a stored -60, so its lower end is -50. The text and the sensitivity
  // label follow the shown value.
  EXPECT_EQ(section->slider()->value(), -50);
  EXPECT_EQ(section->thresholdText()->text(), "-50.0 dB");
  EXPECT_EQ(section->sensitivity()->text(), "Sensitivity: High");
  // Gives any write-back time to happen, so the check below shows the stored -60 was not replaced
  // by the clamped value.
  QTest::qWait(100);
  EXPECT_EQ(store->readDouble("silenceThreshold"), -60.0);
  // Setting -19 directly updates both labels at once and reaches the store asynchronously.
  section->slider()->setValue(-19);
  EXPECT_EQ(section->thresholdText()->text(), "-19.0 dB");
  EXPECT_EQ(section->sensitivity()->text(), "Sensitivity: Low");
  EXPECT_TRUE(QTest::qWaitFor([&] { return store->readDouble("silenceThreshold") == -19.0; }, 5000));
  // Scrolls the page so the test box is part of the picture.
  find<QScrollArea>("SettingsPage")->ensureWidgetVisible(find("TestBox"), 0, 0);
  EXPECT_TRUE(shown->picture("settings-settings-low-sensitivity"));
}

// Replaces the device list with an empty one that completes at once.
QCoro::Task<std::vector<plugins::InputDevice>> noDevices(state::Ref) { co_return std::vector<plugins::InputDevice>{}; }

// Shows the microphone section alone, over a container whose device list is empty. The choice is
// disabled with no index, while the test button stays usable.
TEST_F(SettingsDialogTest, WithoutInputDevicesTheChoiceOffersNothingAndStoresNothing) {
  write("users/" + uid, kUser);
  auto withoutDevices = state::Container::create(root, {microphonesProvider.overrideWith(noDevices)});
  ScreenWindow window(std::make_unique<MicrophoneSection>(withoutDevices), {700, 420});
  auto* section = static_cast<MicrophoneSection*>(window.screen());
  ASSERT_TRUE(QTest::qWaitFor([&] { return section->microphones() != nullptr; }, 5000));
  EXPECT_TRUE(section->microphones()->entries().isEmpty());
  EXPECT_EQ(section->microphones()->currentIndex(), -1);
  EXPECT_FALSE(section->microphones()->isEnabled());
  EXPECT_TRUE(section->testButton()->isEnabled()) << "the test records from the recorder's default input";
  EXPECT_FALSE(store->readString("selectedMicrophoneId").has_value());
  EXPECT_TRUE(window.picture("settings-microphone-none"));
}

// Throws before co_return, so the task fails with a capture error. The co_return only makes the
// function a coroutine.
QCoro::Task<std::vector<plugins::InputDevice>> unreadableDevices(state::Ref) {
  throw plugins::AudioCaptureError("pa_context_connect() failed: Connection refused");
  co_return std::vector<plugins::InputDevice>{};
}

// Fails with a permission-denied backend error in the same way, so the profile tab shows its error
// state.
QCoro::Task<UserModel> unreadableUser(state::Ref) {
  throw backend::FirestoreError(backend::ErrorCode::PermissionDenied, "evaluation error at L10:32 for 'get'");
  co_return UserModel::empty();
}

// Checks that the dialog shows advice in plain words while the console keeps the raw error. A
// permission-denied error maps to sign-in advice; the capture error maps to the generic text.
TEST_F(SettingsDialogTest, AnAccountOrMicrophoneListThatCannotBeReadSaysWhatToDoInWords) {
  test_support::ConsoleCapture console;
  auto failing = state::Container::create(
      root, {userInfoProvider.overrideWith(unreadableUser), microphonesProvider.overrideWith(unreadableDevices)});
  // The dialog is built directly instead of through open. open writes the record and waits for a
  // loaded profile email, which this failing provider cannot supply.
  shown = std::make_unique<ScreenWindow>(std::make_unique<QWidget>());
  showSettingsDialog(*shown->screen(), failing);
  dialog = shown->find<SettingsDialog>("SettingsDialog");
  ASSERT_TRUE(dialog);
  ASSERT_TRUE(QTest::qWaitFor([&] { return find<QLabel>("ProfileError") != nullptr; }, 5000));
  EXPECT_EQ(find<QLabel>("ProfileError")->text().toStdString(),
            "Error loading user info: Access was refused. Sign in again or contact support.");
  EXPECT_TRUE(console.printed("Error shown on the profile tab: [firestore/permission-denied] evaluation error"));
  select(SettingsTab::settings);
  ASSERT_TRUE(QTest::qWaitFor([&] { return find<QLabel>("MicrophonesError") != nullptr; }, 5000));
  EXPECT_EQ(find<QLabel>("MicrophonesError")->text().toStdString(),
            "Error loading microphones: Something went wrong. Try again or contact support.");
  EXPECT_TRUE(console.printed("Error shown on the microphone settings: pa_context_connect() failed"));
}

// Maps the threshold label and the slider into section coordinates and compares the middle of the
// label's content with the track's centre line, allowing two pixels.
TEST_F(SettingsDialogTest, TheThresholdValueStandsOnTheLineOfTheSliderTrack) {
  write("users/" + uid, kUser);
  ScreenWindow window(std::make_unique<MicrophoneSection>(root), {700, 420});
  auto* section = static_cast<MicrophoneSection*>(window.screen());
  // Lets the layout settle before geometry is read.
  QTest::qWait(50);
  const QRect value(section->thresholdText()->mapTo(section, QPoint(0, 0)), section->thresholdText()->size());
  const QRect text = value.marginsRemoved(section->thresholdText()->contentsMargins());
  const double track = section->slider()->mapTo(section, QPoint(0, 0)).y() + section->slider()->trackCentre();
  // QRect::center counts the bottom edge as top plus height minus one. For top 10 and height 21 it
  // gives 20, and the 0.5 moves this to the true middle, 20.5.
  EXPECT_NEAR(text.center().y() + 0.5, track, 2.0);
}

// The microphone test with the real recorder and player: a tone fed into the private server's
// microphone is recorded and played to its null sink.
class MicrophoneTestLife : public SettingsDialogTest {
 protected:
  // Stores the microphone id "mic" before the dialog opens, then opens the settings tab and
  // scrolls to the test box. Each test starts with the section idle and visible.
  void SetUp() override {
    SettingsDialogTest::SetUp();
    async::blockingWait(root->notifier(selectedMicrophoneIdProvider)->write("mic"));
    open(kUser);
    select(SettingsTab::settings);
    section = dialog->findChild<MicrophoneSection*>(QStringLiteral("MicrophoneSection"));
    showTestBox();
  }

  // Scrolls the tab to the test box, for the pictures.
  void showTestBox() {
    find<QScrollArea>("SettingsPage")->ensureWidgetVisible(find("TestBox"), 0, 0);
    QApplication::processEvents();
  }

  // Read through the section each time, because a new page brings a new section after the tab is
  // left and chosen again.
  Button* button() const { return section->testButton(); }
  bool recording() const {
    // Asks the capture plugin itself, so the answer covers recordings that were not started by the
    // test box.
    return async::blockingWait(engine->plugin<plugins::AudioCapturePlugin>()->isRecording());
  }
  // The button's text turning to "Stop & Play" is the sign that recording began.
  void start() {
    QTest::mouseClick(button(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return button()->text() == "Stop & Play"; }, 10000));
    EXPECT_TRUE(find("RecordingNote")->isVisible());
  }
  // Feeds a tone padded by silence on each side, fails on any feeder error, and then waits 300 ms
  // so the recorder takes in the tail.
  void feedTone() {
    test_support::MicFeeder feeder(test_support::silencePcm(0.2) + test_support::sinePcm(440, 1.0, 12000) +
                                   test_support::silencePcm(0.2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return feeder.done(); }, 10000));
    ASSERT_EQ(feeder.error(), "");
    QTest::qWait(300);
  }

  // Members are initialised in declaration order, so the clock exists before the ScopedScheduler
  // installs it. The clock stays installed for the whole test.
  std::shared_ptr<async::ManualScheduler> clock = std::make_shared<async::ManualScheduler>();
  async::ScopedScheduler scoped{clock};
  // Set in SetUp and reassigned whenever the settings page is rebuilt.
  MicrophoneSection* section = nullptr;
};

// Nothing plays at 9999 ms, and the extra millisecond triggers the stop and the playback of a WAV
// recording.
TEST_F(MicrophoneTestLife, ATestLeftAloneStopsAfter10SecondsAndPlaysWhatTheGateKept) {
  EXPECT_EQ(button()->text(), "Start Test");
  EXPECT_TRUE(shown->picture("settings-microphone-idle"));
  start();
  feedTone();
  EXPECT_TRUE(shown->picture("settings-microphone-testing"));
  clock->advance(9999ms);
  QTest::qWait(100);
  EXPECT_TRUE(player->played.empty());
  EXPECT_EQ(button()->text(), "Stop & Play");
  clock->advance(1ms);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !player->played.empty(); }, 10000));
  EXPECT_EQ(player->played[0].second, "wav");
  // Subtracts the 44-byte WAV header. The check below requires 32000 * 9 / 10 = 28800 bytes of
  // sound.
  const qsizetype samples = player->played[0].first.size() - 44;
  EXPECT_GE(samples, 32000 * 9 / 10) << "the second of tone";
  EXPECT_EQ(button()->text(), "Start Test");
  EXPECT_FALSE(find("RecordingNote")->isVisible());
  // The player tells the end of the sound by the clock.
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        // Advancing the clock inside the predicate moves it 50 ms on each poll, so the player's
        // end can be reached without real waiting.
        clock->advance(50ms);
        return !player->states.empty() && player->states.back() == plugins::PlayerState::completed;
      },
      15000))
      << "played to its end on the null sink; " << player->states.size() << " state changes, "
      << player->stops << " stops, " << player->releases << " releases, " << samples << " bytes";
}

// A second click stops and plays at once. Advancing the full ten seconds afterwards shows no
// second playback, so the limit no longer fires.
TEST_F(MicrophoneTestLife, StopAndPlayEndsTheTestAtOnceAndCancelsTheLimit) {
  start();
  feedTone();
  QTest::mouseClick(button(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return player->played.size() == 1; }, 10000));
  EXPECT_EQ(button()->text(), "Start Test");
  EXPECT_FALSE(recording());
  clock->advance(10s);
  QTest::qWait(200);
  EXPECT_EQ(player->played.size(), 1u) << "the limit was cancelled";
}

// Leaving the tab destroys the page, which stops the recording and releases the player once,
// counted from the value before the test started. Closing the whole dialog does the same again.
TEST_F(MicrophoneTestLife, LeavingTheTabOrTheDialogDropsTheRecordingAndReleasesThePlayer) {
  start();
  const int releases = player->releases;
  select(SettingsTab::profile);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !recording(); }, 5000)) << "the recording stopped";
  EXPECT_TRUE(QTest::qWaitFor([&] { return player->releases == releases + 1; }, 5000));
  clock->advance(10s);
  QTest::qWait(200);
  EXPECT_TRUE(player->played.empty()) << "nothing of it is played";

  select(SettingsTab::settings);
  // The old section went with the old page, so the pointer is fetched again.
  section = dialog->findChild<MicrophoneSection*>(QStringLiteral("MicrophoneSection"));
  showTestBox();
  EXPECT_EQ(button()->text(), "Start Test") << "a fresh test";
  start();
  // Closing mid-recording must stop it, with nothing played, and give the second release.
  dialog->close();
  QTest::qWait(50);
  EXPECT_TRUE(dialog.isNull());
  EXPECT_TRUE(QTest::qWaitFor([&] { return !recording(); }, 5000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return player->releases == releases + 2; }, 5000));
  EXPECT_TRUE(player->played.empty());
}

// While a session is pending, the button is disabled and both the hint and the tooltip give the
// reason. A session that starts the recorder resets a running test, and neither the test's limit
// nor leaving the tab stops the session's recording.
TEST_F(MicrophoneTestLife, NoTestStartsDuringASessionWhichTheBoxSaysAndASessionThatBeginsEndsTheTest) {
  const std::string reason = "The microphone test is off while a consultation is being started or recorded.";
  root->notifier(aiIsPendingProvider)->set(true);
  QApplication::processEvents();
  EXPECT_FALSE(button()->isEnabled());
  EXPECT_EQ(find<QLabel>("TestHint")->text().toStdString(), reason);
  EXPECT_EQ(tooltipOver(*button()).toStdString(), reason);
  EXPECT_TRUE(shown->picture("settings-microphone-session"));
  root->notifier(aiIsPendingProvider)->set(false);
  QApplication::processEvents();
  EXPECT_TRUE(button()->isEnabled());
  EXPECT_EQ(find<QLabel>("TestHint")->text().toStdString(), "Click Start to test your microphone quality.");
  EXPECT_EQ(tooltipOver(*button()).toStdString(), "");

  start();
  // The session takes the recorder over: its start replaces the test's recording.
  root->notifier(aiIsPendingProvider)->set(true);
  root->notifier(aiIsRecordingProvider)->set(true);
  // Starts the recorder as a session would, replacing the test's recording.
  async::blockingWait(root->read(audioRecorderProvider)->start(std::nullopt));
  QApplication::processEvents();
  EXPECT_EQ(button()->text(), "Start Test");
  EXPECT_FALSE(button()->isEnabled());
  clock->advance(10s);
  QTest::qWait(300);
  EXPECT_TRUE(recording()) << "the test's limit did not stop the session's recording";
  EXPECT_TRUE(player->played.empty());
  select(SettingsTab::profile);
  QTest::qWait(300);
  EXPECT_TRUE(recording()) << "leaving the tab leaves the session's recording alone";
  // Stops the session's recording itself, since neither the limit nor leaving the tab did.
  async::blockingWait(root->read(audioRecorderProvider)->stop());
}

// The website tile closes the dialog first and opens the address 200 ms later on the fake clock. A
// second run with launchable turned off checks the link without opening it.
TEST_F(SettingsDialogTest, TheAboutTabShowsTheBuildAndOpensTheWebsiteAfterClosing) {
  auto clock = std::make_shared<async::ManualScheduler>();
  async::ScopedScheduler scoped(clock);
  open(kUser);
  select(SettingsTab::about);
  ASSERT_TRUE(QTest::qWaitFor([&] { return find("VersionText") != nullptr; }, 5000));
  // Compared with the version macro alone, so a build number appended to the shown text would
  // fail.
  EXPECT_EQ(find<QLabel>("VersionText")->text(), ZOVRA_PROJECT_VERSION) << "the version, without the build number";
  EXPECT_EQ(find<QLabel>("CopyrightHolder")->text(), "© 2026 Example Health");
  auto* website = find<WrapListTile>("Website");
  EXPECT_EQ(texts(website->findChildren<QLabel*>()),
            (std::vector<std::string>{"example.org", "Visit example.org to view policies or report issues"}));
  EXPECT_TRUE(shown->picture("settings-about"));

  QTest::mouseClick(website, Qt::LeftButton);
  QTest::qWait(20);
  EXPECT_TRUE(dialog.isNull()) << "the dialog closes first";
  clock->advance(199ms);
  QTest::qWait(50);
  // At 199 ms nothing has even been checked.
  EXPECT_TRUE(browser->checked.empty());
  clock->advance(1ms);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !browser->opened.empty(); }, 5000));
  EXPECT_EQ(browser->opened, std::vector<std::string>{"https://www.example.org"});

  // The reopened dialog uses the same root, so only the opener's answer differs between the two
  // runs.
  browser->launchable = false;
  showSettingsDialog(*shown->screen(), root);
  dialog = find<SettingsDialog>("SettingsDialog");
  select(SettingsTab::about);
  QTest::mouseClick(find("Website"), Qt::LeftButton);
  clock->advance(200ms);
  // The second check brings the count of checks to two, while the list of opened links must stay
  // at one.
  ASSERT_TRUE(QTest::qWaitFor([&] { return browser->checked.size() == 2; }, 5000));
  QTest::qWait(50);
  EXPECT_EQ(browser->opened.size(), 1u) << "a website the launcher cannot open is not opened";
}

// Cancel closes the dialog and keeps the user signed in. Confirm closes it within 20 ms, while
// sign-out finishes later.
TEST_F(SettingsDialogTest, SignOutClosesTheDialogBeforeTheSignOutEnds) {
  open(kUser);
  select(SettingsTab::signOut);
  EXPECT_TRUE(shown->picture("settings-sign-out"));
  QTest::mouseClick(find("CancelSignOut"), Qt::LeftButton);
  QTest::qWait(20);
  EXPECT_TRUE(dialog.isNull());
  EXPECT_TRUE(kit->auth()->currentUser().has_value());

  showSettingsDialog(*shown->screen(), root);
  dialog = find<SettingsDialog>("SettingsDialog");
  select(SettingsTab::signOut);
  QTest::mouseClick(find("ConfirmSignOut"), Qt::LeftButton);
  QTest::qWait(20);
  EXPECT_TRUE(dialog.isNull());
  EXPECT_TRUE(QTest::qWaitFor([&] { return !kit->auth()->currentUser().has_value(); }, 10000));
}

// Starts error reporting to a fake ingest endpoint. It then checks the restart button's plain
// relaunch, the reported and printed test error followed by a relaunch, the message shown when a
// relaunch is refused, and the secondary click that only prints.
TEST_F(SettingsDialogTest, TheDeveloperToolsRestartReportTheTestErrorAndPrintToTheTerminalOnly) {
  testing::ErrorIngestFake ingest("4242", "a1b2c3d4e5f60718293a4b5c6d7e8f90");
  error_reporting::ErrorReportingOptions reporting;
  reporting.dsn = ingest.dsn();
  reporting.release = "zovra@0.3.7+0";
  error_reporting::startErrorReporting(reporting);
  open(with(kUser, {{"isDeveloper", true}}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->tabs().size() == 6; }, 10000));
  select(SettingsTab::developer);

  QTest::mouseClick(find("RestartApplication"), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return relauncher->environments.size() == 1; }, 5000));
  // An empty environment is the relaunch without extra variables.
  EXPECT_TRUE(relauncher->environments[0].empty()) << "the default mode";

  test_support::ConsoleCapture console;
  QTest::mouseClick(find("TestSentryException"), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return relauncher->environments.size() == 2; }, 10000));
  EXPECT_TRUE(console.printed("Error: This is a test error for Sentry"));
  // The report must reach the ingest before the relaunch that follows it.
  ASSERT_FALSE(ingest.rawRequests().empty()) << "reported before the restart";
  EXPECT_TRUE(ingest.rawRequests().back().contains("This is a test error for Sentry"));

  relauncher->refuse = true;
  QTest::mouseClick(find("RestartApplication"), Qt::LeftButton);
  // The refused relaunch still appears in the probe's list, because the probe records the
  // environment before throwing.
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return messageArea.currentMessage().value_or("").starts_with("Could not restart: "); }, 5000));

  ::testing::internal::CaptureStdout();
  // The secondary click writes "{}" to stdout, the empty cache, and does not relaunch.
  QTest::mouseClick(find("RestartApplication"), Qt::RightButton);
  const std::string terminal = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(terminal.find("{}"), std::string::npos) << "no patient cached: " << terminal;
  // No captured console line equals "{}", so the output went only to stdout.
  EXPECT_EQ(std::count(console.lines().begin(), console.lines().end(), "{}"), 0) << "not a console line";
  // Three relaunches: the two accepted ones and the refused one.
  EXPECT_EQ(relauncher->environments.size(), 3u) << "the secondary click restarts nothing";
  // Stops reporting so later tests do not send to this fake.
  error_reporting::stopErrorReporting();
}

}  // namespace
}  // namespace zovra::app
