/*
 * Drives the login, pending-approval and onboarding gate screens, and the location and model
 * selectors, against an emulated backend. It checks their layouts, pictures, progress, errors and
 * saves. The GateScreens fixture plugs a real auth repository and the portal and preference
 * overrides into the base test. It binds a recording window control, the Qt display info and a
 * test browser as plugins, so tests can read back window calls and opened links. Each screen is
 * hosted in a ScreenWindow and resized between the full and compact layouts. Results are polled
 * with QTest::qWaitFor because the backend answers asynchronously.
 */
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "app/features/onboarding/key_legend.h"
#include "app/features/onboarding/onboarding_screen.h"
#include "app/features/settings/location_selector.h"
#include "app/features/settings/model_selector.h"
#include "app/features/sign_in/login_screen.h"
#include "app/features/sign_in/pending_approval_screen.h"
#include "app/providers/account_settings_providers.h"
#include "app/providers/device_preferences_providers.h"
#include "app/providers/preferences_store_provider.h"
#include "app/providers/user_info_provider.h"
#include "app/providers/web_portal_address_provider.h"
#include "app/repositories/firebase_auth_repository.h"
#include "app/widgets/button.h"
#include "app/widgets/overlays.h"
#include "app/widgets/spinner.h"
#include "app/widgets/toggle_switch.h"
#include "async/manual_scheduler.h"
#include "integration/auth/sign_in_test_support.h"
#include "integration/repositories/emulated_backend_test.h"
#include "integration/screens/layout_checks.h"
#include "integration/screens/screen_window.h"
#include "plugins/display_info/linux/qt_display_info_plugin.h"
#include "support/console_capture.h"
#include "support/recording_window_control.h"

// The gate screens with the application's real providers over the Auth and Firestore
// emulators; only the window and the browser are the tests' own.
namespace zovra::app {
namespace {

using namespace std::chrono_literals;
using backend::ValueMap;

// This is both the web-portal provider's value and the portal setting of the auth repository. The
// pending screen builds its registration link from it.
const std::string kPortal = "https://portal.example.com";

// The restore of the gate screens, as the window control sees it (Xvfb's display is 1280 x 1024).
const std::vector<std::string> kRestoreCalls{"setBounds 240,212 800x600", "setTitleBarStyle normal, buttons shown",
                                             "setMinimumSize 700x500"};

// A user record that tests write for the signed-in uid when a screen needs stored account data. It
// is approved and not a developer.
const ValueMap kUser{{"email", "ann@example.com"}, {"firstName", "Ann"}, {"lastName", "Doc"},
                     {"isDeveloper", false},        {"isApproved", true}, {"debugMode", false}};

// The base class supplies the engine, root, kit, uid, message area and backend read/write helpers.
// The hooks below replace the auth repository, add overrides and bind the plugins.
class GateScreens : public EmulatedBackendTest {
 protected:
  // The variable is set before the base suite set-up, so everything started afterwards sees the
  // unreachable bus.
  static void SetUpTestSuite() {
    // The Google part of the sign-out finds no session bus and fails at once, touching no keyring.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/zovra-test-bus");
    EmulatedBackendTest::SetUpTestSuite();
  }

  // The repository signs in through the emulator's auth, opens its pages through the shared test
  // browser, and reads its portal settings from kPortal.
  std::shared_ptr<AuthRepository> makeAuthRepository() override {
    return std::make_shared<FirebaseAuthRepository>(kit->auth(), browser, portalSettings(kPortal));
  }

  // Points the providers at kPortal and at the store in the temporary folder, so no real settings
  // are read or written.
  std::vector<state::Override> moreOverrides() override {
    return {webPortalAddressProvider.overrideWithValue(kPortal), preferencesStoreProvider.overrideWithValue(store)};
  }

  // The base set-up must run first because it creates the engine whose registrars are used next.
  void SetUp() override {
    EmulatedBackendTest::SetUp();
    engine->pluginRegistrar(plugins::WindowControlPlugin::kPluginName)->bind<plugins::WindowControlPlugin>(window);
    engine->pluginRegistrar(plugins::DisplayInfoPlugin::kPluginName)
        ->bind<plugins::DisplayInfoPlugin>(std::make_shared<plugins::QtDisplayInfoPlugin>());
    engine->pluginRegistrar(plugins::LinkOpenerPlugin::kPluginName)->bind<plugins::LinkOpenerPlugin>(browser);
  }

  // Builds the claims as JSON (subject, email, verified email) and wraps them in an unsigned ID
  // token for the sign-in callback.
  std::string appleToken(const std::string& subject, const std::string& email) const {
    return testing::unsignedIdToken(
        QByteArray::fromStdString(R"({"sub":")" + subject + R"(","email":")" + email + R"(","email_verified":true})"));
  }

  // The calls the window control got from here on, once `count` of them have come.
  std::vector<std::string> callsAfter(std::size_t start, std::size_t count) {
    // Waits up to 5 s. On a timeout the expectation fails, but the calls that did arrive are still
    // returned, so the comparison shows what came.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->calls.size() >= start + count; }, 5000));
    // std::min keeps the begin iterator in range if fewer calls than `start` exist. Everything
    // from `start` is returned, which may be more than `count`.
    return {window->calls.begin() + static_cast<long>(std::min(start, window->calls.size())), window->calls.end()};
  }

  // The folder is declared before the store, so it already exists when the store's file path is
  // built from it.
  QTemporaryDir folder;
  std::shared_ptr<PreferencesStore> store = std::make_shared<PreferencesStore>(folder.filePath("preferences.ini"));
  // One browser serves both the auth repository and the link opener plugin, so tests see every URL
  // either of them opens.
  std::shared_ptr<BrowserLinkOpener> browser = std::make_shared<BrowserLinkOpener>();
  std::shared_ptr<test_support::RecordingWindowControl> window =
      std::make_shared<test_support::RecordingWindowControl>();
};

TEST_F(GateScreens, LoginShowsProgressFromThePressAndSignsOutBeforeTheSignInBegins) {
  ScreenWindow shown(std::make_unique<LoginScreen>(root));
  EXPECT_TRUE(shown.picture("login-full"));
  // 700 x 500 is the minimum size the restore sets, so nothing may be clipped there.
  shown.resize({700, 500});
  EXPECT_EQ(clippedWidgets(shown.window), std::vector<std::string>{});
  EXPECT_TRUE(shown.picture("login-full-700x500"));
  shown.resize({800, 600});
  ASSERT_NE(shown.find<Button>("GoogleSignIn"), nullptr);
  std::optional<bool> signedInWhenThePortalOpened;
  std::string portal;
  // Records whether a user was still signed in at the moment the portal opened. This proves the
  // sign-out finished before the sign-in began.
  browser->onOpen = [&](BrowserLinkOpener&, const std::string& url) {
    signedInWhenThePortalOpened = kit->auth()->currentUser().has_value();
    portal = url;
  };

  QTest::mouseClick(shown.find<Button>("AppleSignIn"), Qt::LeftButton);
  // The spinner replacing the buttons is the progress that starts from the press.
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown.find<Spinner>("SignInProgress") != nullptr; }, 5000));
  EXPECT_EQ(shown.find<Button>("AppleSignIn"), nullptr) << "no second press while an action runs";
  ASSERT_TRUE(QTest::qWaitFor([&] { return !portal.empty(); }, 10000));
  EXPECT_EQ(signedInWhenThePortalOpened, false) << "the sign-out was awaited before the sign-in";
  EXPECT_NE(shown.find<Spinner>("SignInProgress"), nullptr) << "still in progress between the two actions";
  EXPECT_TRUE(shown.picture("login-full-loading"));
  // At 260 x 50 the compact layout must keep showing the progress.
  shown.resize({260, 50});
  EXPECT_NE(shown.find<Spinner>("SignInProgress"), nullptr);
  EXPECT_TRUE(shown.picture("login-compact-loading"));

  const std::string token = appleToken("apple-ann", "ann@example.com");
  // Plays the portal's redirect back with the token; callbackAddress builds it from the opened
  // portal address.
  browser->load(callbackAddress(portal, "/callback?id_token=" + token));
  // The buttons come back only once the sign-in has finished, here in the compact layout.
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown.find<Button>("AppleSignIn") != nullptr; }, 15000));
  EXPECT_TRUE(kit->auth()->currentUser().has_value());
  EXPECT_EQ(shown.find<Button>("AppleSignIn")->text(), "Apple");
  EXPECT_EQ(shown.find<Button>("GoogleSignIn")->text(), "Google");
  EXPECT_TRUE(shown.picture("login-compact"));
}

TEST_F(GateScreens, AFailedSignInShowsItsErrorInWordsInTheFullLayoutOnlyAndLogsTheDetail) {
  // The capture is started before the screen exists, so the logged detail of the failure is
  // caught.
  test_support::ConsoleCapture console;
  ScreenWindow shown(std::make_unique<LoginScreen>(root));
  // returnTo answers the portal open with the callback at once. This subject's record write is
  // refused.
  browser->onOpen = returnTo("/callback?id_token=" + appleToken("apple-refused", "refused@example.com"));
  QTest::mouseClick(shown.find<Button>("AppleSignIn"), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown.find<QLabel>("SignInError") != nullptr; }, 15000));
  // The record's rules refuse the write: what the physician reads, and what support reads.
  EXPECT_EQ(shown.find<QLabel>("SignInError")->text().toStdString(),
            "Error: Access was refused. Sign in again or contact support.");
  // The error code appears only in the console. The label keeps the plain words.
  EXPECT_TRUE(console.printed("Error shown on the sign-in screen: [firestore/permission-denied] "));
  EXPECT_NE(shown.find<Button>("AppleSignIn"), nullptr) << "the buttons are offered again";
  EXPECT_TRUE(shown.picture("login-full-error"));
  shown.resize({700, 500});
  EXPECT_EQ(clippedWidgets(shown.window), std::vector<std::string>{});
  EXPECT_TRUE(shown.picture("login-full-error-700x500"));
  // At 260 x 199 the compact layout has no room for the error label, but the buttons stay. At 800
  // x 200 the label is back.
  shown.resize({260, 199});
  EXPECT_EQ(shown.find<QLabel>("SignInError"), nullptr);
  EXPECT_NE(shown.find<Button>("GoogleSignIn"), nullptr);
  shown.resize({800, 200});
  EXPECT_NE(shown.find<QLabel>("SignInError"), nullptr) << "200 high is the full layout";
}

TEST_F(GateScreens, CompactLoginRestoresTheLargeWindowOnADoubleTapBesideTheButtons) {
  // The window starts in the compact layout at 260 x 50.
  ScreenWindow shown(std::make_unique<LoginScreen>(root), {260, 50});
  auto* area = shown.find<QWidget>("CompactGateLine");
  ASSERT_NE(area, nullptr);
  // Only calls made after this point count.
  const std::size_t start = window->calls.size();
  QTest::mouseDClick(shown.find<Button>("GoogleSignIn"), Qt::LeftButton);
  // A short wait is enough here, since no call is expected at all.
  QTest::qWait(50);
  EXPECT_EQ(window->calls.size(), start) << "a double tap on a button is the button's";
  // The point 8 px from the right edge, at half height, lies in the line but beside the buttons.
  QTest::mouseDClick(area, Qt::LeftButton, {}, QPoint(area->width() - 8, area->height() / 2));
  EXPECT_EQ(callsAfter(start, kRestoreCalls.size()), kRestoreCalls);
}

TEST_F(GateScreens, PendingApprovalReReadsTheRecordEvery20SecondsUntilItGoesAcrossLayouts) {
  // Timers run only when the manual clock advances. The scope is set before the screen is built,
  // so the screen's timer uses this clock.
  auto clock = std::make_shared<async::ManualScheduler>();
  async::ScopedScheduler scoped(clock);
  int rereads = 0;
  // Each refreshing state of the user-info provider counts as one re-read.
  auto reads = root->listen(userInfoProvider, [&](const auto&, const auto& next) {
    if (next.isRefreshing()) ++rereads;
  });
  auto shown = std::make_unique<ScreenWindow>(std::make_unique<PendingApprovalScreen>(root));
  EXPECT_TRUE(shown->picture("pending-full"));
  ::testing::internal::CaptureStdout();
  // 19999 ms then 1 ms pins the first re-read to exactly 20000 ms.
  clock->advance(19999ms);
  EXPECT_EQ(rereads, 0);
  clock->advance(1ms);
  EXPECT_EQ(rereads, 1) << "the first re-read 20 s after the screen was shown";
  shown->resize({260, 50});
  EXPECT_TRUE(shown->picture("pending-compact"));
  clock->advance(20s);
  EXPECT_EQ(rereads, 2) << "the layout switch keeps the timer";
  // Destroying the window must stop the timer. Otherwise 60 s would bring three more re-reads.
  shown.reset();
  clock->advance(60s);
  EXPECT_EQ(rereads, 2) << "no re-read once the screen is gone";
  const std::string printed = ::testing::internal::GetCapturedStdout();
  // At least two lines are printed, one for each of the two re-reads.
  EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n') >= 2, true);
  EXPECT_NE(printed.find("checking approval status\n"), std::string::npos);
}

TEST_F(GateScreens, PendingApprovalLinksToTheRegistrationPageAndSaysWhenItCannot) {
  ScreenWindow shown(std::make_unique<PendingApprovalScreen>(root));
  auto* paragraph = shown.find<QLabel>("RegistrationParagraph");
  ASSERT_NE(paragraph, nullptr);
  EXPECT_TRUE(paragraph->text().contains("Please go to<br>"));
  EXPECT_TRUE(paragraph->text().contains(">https://portal.example.com/portal</a><br>to complete your registration."));

  // With launching refused, the screen must show the failure and open nothing.
  browser->launchable = false;
  emit paragraph->linkActivated("https://portal.example.com/portal");
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown.find<QLabel>("LinkFailure") != nullptr; }, 5000));
  EXPECT_EQ(shown.find<QLabel>("LinkFailure")->text(), "Could not launch https://portal.example.com/portal");
  EXPECT_TRUE(browser->opened.empty());
  EXPECT_TRUE(shown.picture("pending-full-link-failure"));
  shown.resize({700, 500});
  EXPECT_EQ(clippedWidgets(shown.window), std::vector<std::string>{});
  EXPECT_TRUE(shown.picture("pending-full-link-failure-700x500"));

  browser->launchable = true;
  // The paragraph is looked up anew after the resize rather than reusing the earlier pointer.
  emit shown.find<QLabel>("RegistrationParagraph")->linkActivated("https://portal.example.com/portal");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !browser->opened.empty(); }, 5000));
  EXPECT_EQ(browser->opened, std::vector<std::string>{"https://portal.example.com/portal"});

  QTest::mouseClick(shown.find<Button>("SignOut"), Qt::LeftButton);
  // The sign-out button ends the auth session.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !kit->auth()->currentUser().has_value(); }, 10000));
}

TEST_F(GateScreens, CompactPendingRestoresOnASingleTap) {
  ScreenWindow shown(std::make_unique<PendingApprovalScreen>(root), {260, 50});
  auto* area = shown.find<QWidget>("CompactGateLine");
  const std::size_t start = window->calls.size();
  // (40, 20) lies inside the compact line. A single tap here restores.
  QTest::mouseClick(area, Qt::LeftButton, {}, QPoint(40, 20));
  EXPECT_EQ(callsAfter(start, kRestoreCalls.size()), kRestoreCalls);
}

TEST_F(GateScreens, OnboardingLegendFollowsTheSwitchAndGetStartedSavesTheFlag) {
  // The record is written and listened to first, and loaded before the screen is built, so the
  // screen starts from stored data.
  write("users/" + uid, kUser);
  auto record = root->listen(userInfoProvider, [](const auto&, const auto&) {});
  ASSERT_TRUE(QTest::qWaitFor([&] { return root->read(userInfoProvider).hasValue(); }, 5000));
  ScreenWindow shown(std::make_unique<OnboardingScreen>(root));
  auto* legend = shown.find<KeyLegend>("KeyLegend");
  ASSERT_NE(legend, nullptr);
  const QStringList functionKeys{"Start/Send Picture: [key-f12]",
                                 "Start on Current Patient: [key-ctrl] + [key-f12]",
                                 "Finish/Stop Recording: [key-f11]",
                                 "Cancel/Force Stop: [key-ctrl] + [key-f11] (if started on patient in error) ",
                                 "Insert Note into ED Template: [key-f10]",
                                 "Paste Whole Note: [key-ctrl] + [key-f10]"};
  const QStringList keypadKeys{"Start/Send Picture: [key-multiply]",
                               "Start on Current Patient: [key-ctrl] + [key-multiply]",
                               "Finish/Stop Recording: [key-minus]",
                               "Cancel/Force Stop: [key-ctrl] + [key-minus] (if started on patient in error) ",
                               "Insert Note into ED Template: [key-slash]",
                               "Paste Whole Note: [key-ctrl] + [key-slash]"};
  // The legend's first label carries the numpad state heading.
  EXPECT_EQ(legend->findChildren<QLabel*>().front()->text(), "Numpad Disabled");
  EXPECT_EQ(legend->lines(), functionKeys);
  EXPECT_TRUE(shown.picture("onboarding-full"));

  QTest::mouseClick(shown.find<ToggleSwitch>("NumpadSwitch"), Qt::LeftButton);
  EXPECT_TRUE(QTest::qWaitFor([&] { return legend->numpad(); }, 2000)) << "the legend stays and follows";
  EXPECT_EQ(legend->findChildren<QLabel*>().front()->text(), "Numpad Enabled");
  EXPECT_EQ(legend->lines(), keypadKeys);
  // The switch persists its state in the preferences store under NumpadEnabled::kKey.
  EXPECT_EQ(store->readBool(NumpadEnabled::kKey), true);

  QStringList shownTexts;
  // Instructions must appear in the order of OnboardingScreen::instructions(). Entries 4 and 7 are
  // checked to be kept verbatim.
  for (QLabel* label : shown.window.findChildren<QLabel*>("Instruction")) shownTexts << label->text();
  EXPECT_EQ(shownTexts, OnboardingScreen::instructions());
  EXPECT_TRUE(shownTexts[4].contains("if you hadnt spoken them"));
  EXPECT_TRUE(shownTexts[7].contains("Insert Note hotkey.  Give it a few seconds to populate each section.  You"));
  // A tall window lets the picture show the whole page with the numpad legend.
  shown.resize({820, 1900});
  EXPECT_TRUE(shown.picture("onboarding-full-whole-numpad"));

  QTest::mouseClick(shown.find<Button>("GetStarted"), Qt::LeftButton);
  // The provider flips synchronously on the press. The backend write is awaited after it.
  EXPECT_TRUE(root->read(onBoardingCompletedProvider)) << "at once, without waiting for the write";
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return exists("users/" + uid) && read("users/" + uid)["onBoardingCompleted"] == backend::Value(true); },
      10000));
}

TEST_F(GateScreens, TheWholeHotKeyLegendCanBeSeenAtEverySizeFromTheMinimumUp) {
  ScreenWindow shown(std::make_unique<OnboardingScreen>(root), {700, 500});
  EXPECT_TRUE(shown.picture("onboarding-full-700x500"));
  // The sizes run from the minimum 700 x 500 up to 1280 x 720. Each is checked for clipping and
  // for reachable legend lines.
  for (const QSize size : {QSize(700, 500), QSize(760, 540), QSize(800, 600), QSize(900, 500), QSize(1000, 700),
                           QSize(1280, 720)}) {
    SCOPED_TRACE(::testing::Message() << size.width() << "x" << size.height());
    shown.resize(size);
    EXPECT_EQ(clippedWidgets(shown.window), std::vector<std::string>{});
    // The page scrolls to each of the six lines and to the switch, and shows it whole.
    auto* page = shown.find<QScrollArea>("OnboardingPage");
    ASSERT_NE(page, nullptr);
    QList<QWidget*> parts = shown.find<KeyLegend>("KeyLegend")->findChildren<QWidget*>("LegendLine");
    ASSERT_EQ(parts.size(), 6);
    parts << shown.find<ToggleSwitch>("NumpadSwitch");
    for (QWidget* part : parts) {
      // Zero margins ask for the exact widget. After scrolling, its rectangle in viewport
      // coordinates must lie fully inside the viewport.
      page->ensureWidgetVisible(part, 0, 0);
      const QRect seen(part->mapTo(page->viewport(), QPoint(0, 0)), part->size());
      EXPECT_TRUE(page->viewport()->rect().contains(seen)) << describe(*part);
    }
  }
}

TEST_F(GateScreens, CompactOnboardingRestoresOnceOnATapAndOnceOnADoubleTap) {
  ScreenWindow shown(std::make_unique<OnboardingScreen>(root), {260, 50});
  EXPECT_TRUE(shown.picture("onboarding-compact"));
  auto* area = shown.find<QWidget>("CompactGateLine");
  std::size_t start = window->calls.size();
  QTest::mouseClick(area, Qt::LeftButton, {}, QPoint(40, 20));
  EXPECT_EQ(callsAfter(start, kRestoreCalls.size()), kRestoreCalls);
  // Waiting past the double-click interval keeps the next clicks from pairing with the first tap.
  QTest::qWait(QApplication::doubleClickInterval() + 50);
  start = window->calls.size();
  QTest::mouseDClick(area, Qt::LeftButton, {}, QPoint(40, 20));
  EXPECT_EQ(callsAfter(start, kRestoreCalls.size()), kRestoreCalls);
  // The wait after the double tap lets a late second restore arrive before the count is checked.
  QTest::qWait(QApplication::doubleClickInterval() + 50);
  EXPECT_EQ(window->calls.size(), start + kRestoreCalls.size()) << "a double tap restores once";
}

TEST_F(GateScreens, LocationAndModelSelectorsShowAndSaveTheAccountsChoice) {
  write("users/" + uid, kUser);
  auto record = root->listen(userInfoProvider, [](const auto&, const auto&) {});
  auto page = std::make_unique<QWidget>();
  // The selectors sit in one column. The stretch keeps them at the top of the 760 x 300 window.
  auto* column = new QVBoxLayout(page.get());
  auto* location = new LocationSelector(root);
  auto* model = new ModelSelector(root);
  column->addWidget(location);
  column->addWidget(model);
  column->addStretch();
  ScreenWindow shown(std::move(page), {760, 300});
  ASSERT_TRUE(QTest::qWaitFor([&] { return root->read(userInfoProvider).hasValue(); }, 5000));
  // Pending events are run so the selectors take in the loaded record before they are read.
  QApplication::processEvents();
  EXPECT_EQ(location->dropDown()->currentText(), "USA") << "a fresh account";
  EXPECT_EQ(location->dropDown()->currentIndex(), 0);
  EXPECT_EQ(model->dropDown()->currentIndex(), -1) << "the default model name is none of the entries";
  EXPECT_EQ(location->dropDown()->entries(), (QStringList{"USA", "Canada", "Europe", "Other"}));
  EXPECT_TRUE(shown.picture("location-and-model"));

  routing::Overlay* menu = location->dropDown()->open();
  EXPECT_TRUE(shown.picture("location-open"));
  // Entry 0 is the location already shown, so nothing should be written. The 300 ms wait gives a
  // write time to appear.
  QTest::mouseClick(menu->content()->findChildren<QWidget*>()[0], Qt::LeftButton);
  QTest::qWait(300);
  EXPECT_FALSE(read("users/" + uid).contains("location")) << "choosing the stored location writes nothing";

  menu = location->dropDown()->open();
  // Entry 1 writes the location's region id. The model then follows the new location.
  QTest::mouseClick(menu->content()->findChildren<QWidget*>()[1], Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return read("users/" + uid).contains("location"); }, 10000));
  EXPECT_EQ(read("users/" + uid)["location"], backend::Value("northamerica-northeast1"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return model->dropDown()->currentText() == "gemini-3.5-flash"; }, 10000));
  EXPECT_EQ(location->dropDown()->currentText(), "Canada");

  menu = model->dropDown()->open();
  // Choosing the first model entry writes its name to the record.
  QTest::mouseClick(menu->content()->findChildren<QWidget*>()[0], Qt::LeftButton);
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return read("users/" + uid)["modelName"] == backend::Value("gemini-2.5-flash"); }, 10000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return model->dropDown()->currentText() == "gemini-2.5-flash"; }, 5000));
}

TEST_F(GateScreens, FailedSavesAreShownAndTheScreenKeepsTheStoredValues) {
  // The read-only account is signed in first to get its uid. The record is then written while
  // another account is signed in. Finally the read-only account signs in again, so the screens use
  // a record whose saves fail.
  const std::string readonly = signIn("read-only", "readonly@example.com");
  signIn("ann-doc", "ann@example.com");
  ValueMap stored = kUser;
  stored["email"] = "readonly-record@example.com";
  write("users/" + readonly, stored);
  signIn("read-only", "readonly@example.com");
  auto record = root->listen(userInfoProvider, [](const auto&, const auto&) {});
  // The wait lasts until the provider reports the read-only uid, not the earlier account's record.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return root->read(userInfoProvider).hasValue() && root->read(userInfoProvider).value()->uid() == readonly; },
      10000));

  ScreenWindow shown(std::make_unique<OnboardingScreen>(root));
  QTest::mouseClick(shown.find<Button>("GetStarted"), Qt::LeftButton);
  EXPECT_TRUE(root->read(onBoardingCompletedProvider)) << "the flag flips first";
  ASSERT_TRUE(QTest::qWaitFor([&] { return messageArea.currentMessage().has_value(); }, 10000));
  // rfind at position 0 returning 0 checks that the message starts with the prefix.
  EXPECT_EQ(messageArea.currentMessage()->rfind("Could not save: ", 0), 0u) << *messageArea.currentMessage();
  EXPECT_FALSE(root->read(onBoardingCompletedProvider)) << "and is put back";

  auto* location = shown.find<LocationSelector>("LocationSelector");
  routing::Overlay* menu = location->dropDown()->open();
  // Entry 2 shows at once. After the refused save, the selector returns to the stored value.
  QTest::mouseClick(menu->content()->findChildren<QWidget*>()[2], Qt::LeftButton);
  EXPECT_EQ(location->dropDown()->currentText(), "Europe");
  EXPECT_TRUE(QTest::qWaitFor([&] { return location->dropDown()->currentText() == "USA"; }, 10000))
      << "back to what is stored";
  // The second failure's message waits behind the first one still shown.
  EXPECT_TRUE(QTest::qWaitFor([&] { return messageArea.waitingCount() > 0; }, 5000)) << "the second failure queued";
}

}  // namespace
}  // namespace zovra::app
