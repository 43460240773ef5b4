/*
 * Tests the onboarding screen and the account's location and model selectors, using the
 * GateScreens fixture's root container, store, message area and emulator documents. The numpad
 * switch swaps the hot-key legend between function keys and keypad keys and stores the choice. Get
 * Started sets the onboarding flag in the provider at once, and the users document follows it
 * later. A save that is refused shows a "Could not save: " message and puts the screen back to the
 * stored value. Other tests check that the whole legend can be seen at every size from 700x500 up,
 * and that a compact 260x50 window restores exactly once, whether it gets a tap or a double tap.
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
#include "app/providers/account_settings_providers.h"
#include "app/providers/user_info_provider.h"
#include "app/services/device_preferences_providers.h"
#include "app/widgets/button.h"
#include "app/widgets/overlays.h"
#include "app/widgets/toggle_switch.h"
#include "async/manual_scheduler.h"
#include "integration/sign_in/gate_screen_fixture.h"
#include "support/console_capture.h"
#include "support/layout_checks.h"
#include "support/screen_window.h"

// The onboarding screen and its location and model choice with the application's real
// providers over the Auth and Firestore emulators; only the window and the browser are the
// tests' own.
namespace zovra::app {
namespace {

using namespace std::chrono_literals;
using backend::ValueMap;

TEST_F(GateScreens, OnboardingLegendFollowsTheSwitchAndGetStartedSavesTheFlag) {
  write("users/" + uid, kUser);
  // Keeps userInfoProvider listened to so the read in the next wait sees the record once it
  // arrives; the listener is held in `record` for the whole test.
  auto record = root->listen(userInfoProvider, [](const auto&, const auto&) {});
  ASSERT_TRUE(QTest::qWaitFor([&] { return root->read(userInfoProvider).hasValue(); }, 5000));
  ScreenWindow shown(std::make_unique<OnboardingScreen>(root));
  auto* legend = shown.find<KeyLegend>("KeyLegend");
  ASSERT_NE(legend, nullptr);
  // Each line is the legend's text with the keys written as [key-...] tokens; the Cancel line
  // keeps its trailing space.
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
  // The first QLabel in the legend is its heading, which reads "Numpad Disabled" before the switch
  // is touched.
  EXPECT_EQ(legend->findChildren<QLabel*>().front()->text(), "Numpad Disabled");
  EXPECT_EQ(legend->lines(), functionKeys);
  EXPECT_TRUE(shown.picture("onboarding-full"));

  QTest::mouseClick(shown.find<ToggleSwitch>("NumpadSwitch"), Qt::LeftButton);
  EXPECT_TRUE(QTest::qWaitFor([&] { return legend->numpad(); }, 2000)) << "the legend stays and follows";
  EXPECT_EQ(legend->findChildren<QLabel*>().front()->text(), "Numpad Enabled");
  EXPECT_EQ(legend->lines(), keypadKeys);
  // The switch's state is also written to the device store under NumpadEnabled::kKey.
  EXPECT_EQ(store->readBool(NumpadEnabled::kKey), true);

  QStringList shownTexts;
  // Collects the "Instruction" labels in widget order, so the comparison checks both their text
  // and their order against instructions().
  for (QLabel* label : shown.window.findChildren<QLabel*>("Instruction")) shownTexts << label->text();
  EXPECT_EQ(shownTexts, OnboardingScreen::instructions());
  EXPECT_TRUE(shownTexts[4].contains("if you hadnt spoken them"));
  EXPECT_TRUE(shownTexts[7].contains("Insert Note hotkey.  Give it a few seconds to populate each section.  You"));
  // The window is made 1900 high so the picture holds the whole page without scrolling.
  shown.resize({820, 1900});
  EXPECT_TRUE(shown.picture("onboarding-full-whole-numpad"));

  QTest::mouseClick(shown.find<Button>("GetStarted"), Qt::LeftButton);
  // Read right after the click, before any backend write can land.
  EXPECT_TRUE(root->read(onBoardingCompletedProvider)) << "at once, without waiting for the write";
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return exists("users/" + uid) && read("users/" + uid)["onBoardingCompleted"] == backend::Value(true); },
      10000));
}

// For each size, the window must have no clipped widget, and the page must be able to scroll each
// of the six legend lines and the switch fully into its viewport.
TEST_F(GateScreens, TheWholeHotKeyLegendCanBeSeenAtEverySizeFromTheMinimumUp) {
  ScreenWindow shown(std::make_unique<OnboardingScreen>(root), {700, 500});
  EXPECT_TRUE(shown.picture("onboarding-full-700x500"));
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
      // Zero margins, so the part's own rectangle must fit inside the viewport exactly.
      page->ensureWidgetVisible(part, 0, 0);
      const QRect seen(part->mapTo(page->viewport(), QPoint(0, 0)), part->size());
      EXPECT_TRUE(page->viewport()->rect().contains(seen)) << describe(*part);
    }
  }
}

TEST_F(GateScreens, CompactOnboardingRestoresOnceOnATapAndOnceOnADoubleTap) {
  // 260x50 is the compact size, at which the screen shows "CompactGateLine" in place of the full
  // page.
  ScreenWindow shown(std::make_unique<OnboardingScreen>(root), {260, 50});
  EXPECT_TRUE(shown.picture("onboarding-compact"));
  auto* area = shown.find<QWidget>("CompactGateLine");
  // Only the window calls made after this index are compared, so calls from building the screen
  // are ignored.
  std::size_t start = window->calls.size();
  QTest::mouseClick(area, Qt::LeftButton, {}, QPoint(40, 20));
  EXPECT_EQ(callsAfter(start, kRestoreCalls.size()), kRestoreCalls);
  // Waiting longer than the double-click interval keeps the next press from pairing with this
  // click.
  QTest::qWait(QApplication::doubleClickInterval() + 50);
  start = window->calls.size();
  QTest::mouseDClick(area, Qt::LeftButton, {}, QPoint(40, 20));
  EXPECT_EQ(callsAfter(start, kRestoreCalls.size()), kRestoreCalls);
  QTest::qWait(QApplication::doubleClickInterval() + 50);
  // After a further interval, the call count must have grown by one restore sequence only, so the
  // double click did not also restore as two taps.
  EXPECT_EQ(window->calls.size(), start + kRestoreCalls.size()) << "a double tap restores once";
}

TEST_F(GateScreens, LocationAndModelSelectorsShowAndSaveTheAccountsChoice) {
  write("users/" + uid, kUser);
  auto record = root->listen(userInfoProvider, [](const auto&, const auto&) {});
  // The two selectors sit in a column with a stretch below them, inside a bare page without the
  // onboarding screen.
  auto page = std::make_unique<QWidget>();
  auto* column = new QVBoxLayout(page.get());
  auto* location = new LocationSelector(root);
  auto* model = new ModelSelector(root);
  column->addWidget(location);
  column->addWidget(model);
  column->addStretch();
  ScreenWindow shown(std::move(page), {760, 300});
  ASSERT_TRUE(QTest::qWaitFor([&] { return root->read(userInfoProvider).hasValue(); }, 5000));
  // Lets the selectors handle the user info that has just arrived before their drop-downs are
  // read.
  QApplication::processEvents();
  EXPECT_EQ(location->dropDown()->currentText(), "USA") << "a fresh account";
  EXPECT_EQ(location->dropDown()->currentIndex(), 0);
  EXPECT_EQ(model->dropDown()->currentIndex(), -1) << "the default model name is none of the entries";
  EXPECT_EQ(location->dropDown()->entries(), (QStringList{"USA", "Canada", "Europe", "Other"}));
  EXPECT_TRUE(shown.picture("location-and-model"));

  routing::Overlay* menu = location->dropDown()->open();
  EXPECT_TRUE(shown.picture("location-open"));
  // Entry 0 is "USA", the location already stored, so after a 300 ms wait the document must still
  // have no "location" field.
  QTest::mouseClick(menu->content()->findChildren<QWidget*>()[0], Qt::LeftButton);
  QTest::qWait(300);
  EXPECT_FALSE(read("users/" + uid).contains("location")) << "choosing the stored location writes nothing";

  menu = location->dropDown()->open();
  // Entry 1, "Canada", is written to the document as "northamerica-northeast1", and the model
  // drop-down then shows "gemini-3.5-flash".
  QTest::mouseClick(menu->content()->findChildren<QWidget*>()[1], Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return read("users/" + uid).contains("location"); }, 10000));
  EXPECT_EQ(read("users/" + uid)["location"], backend::Value("northamerica-northeast1"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return model->dropDown()->currentText() == "gemini-3.5-flash"; }, 10000));
  EXPECT_EQ(location->dropDown()->currentText(), "Canada");

  menu = model->dropDown()->open();
  QTest::mouseClick(menu->content()->findChildren<QWidget*>()[0], Qt::LeftButton);
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return read("users/" + uid)["modelName"] == backend::Value("gemini-2.5-flash"); }, 10000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return model->dropDown()->currentText() == "gemini-2.5-flash"; }, 5000));
}

TEST_F(GateScreens, FailedSavesAreShownAndTheScreenKeepsTheStoredValues) {
  // Signing in as the read-only account first gives its uid; its record is then written while
  // signed in as the other account, and the test signs back in as read-only.
  const std::string readonly = signIn("read-only", "readonly@example.com");
  signIn("ann-doc", "ann@example.com");
  ValueMap stored = kUser;
  stored["email"] = "readonly-record@example.com";
  write("users/" + readonly, stored);
  signIn("read-only", "readonly@example.com");
  auto record = root->listen(userInfoProvider, [](const auto&, const auto&) {});
  // Waits until the user info belongs to the read-only uid, so the screen is not shown with the
  // other account's record.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return root->read(userInfoProvider).hasValue() && root->read(userInfoProvider).value()->uid() == readonly; },
      10000));

  ScreenWindow shown(std::make_unique<OnboardingScreen>(root));
  QTest::mouseClick(shown.find<Button>("GetStarted"), Qt::LeftButton);
  EXPECT_TRUE(root->read(onBoardingCompletedProvider)) << "the flag flips first";
  ASSERT_TRUE(QTest::qWaitFor([&] { return messageArea.currentMessage().has_value(); }, 10000));
  EXPECT_EQ(messageArea.currentMessage()->rfind("Could not save: ", 0), 0u) << *messageArea.currentMessage();
  // After the write fails, the flag goes back to false.
  EXPECT_FALSE(root->read(onBoardingCompletedProvider)) << "and is put back";

  auto* location = shown.find<LocationSelector>("LocationSelector");
  routing::Overlay* menu = location->dropDown()->open();
  // Entry 2, "Europe", shows at once and then reverts to the stored "USA" when its save fails.
  QTest::mouseClick(menu->content()->findChildren<QWidget*>()[2], Qt::LeftButton);
  EXPECT_EQ(location->dropDown()->currentText(), "Europe");
  EXPECT_TRUE(QTest::qWaitFor([&] { return location->dropDown()->currentText() == "USA"; }, 10000))
      << "back to what is stored";
  // The first failure's message is still being shown, so this second failure waits in the message
  // area's queue.
  EXPECT_TRUE(QTest::qWaitFor([&] { return messageArea.waitingCount() > 0; }, 5000)) << "the second failure queued";
}

}  // namespace
}  // namespace zovra::app
