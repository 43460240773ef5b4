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

#include "app/features/sign_in/login_screen.h"
#include "app/features/sign_in/pending_approval_screen.h"
#include "app/providers/user_info_provider.h"
#include "app/widgets/button.h"
#include "app/widgets/overlays.h"
#include "app/widgets/spinner.h"
#include "async/manual_scheduler.h"
#include "integration/sign_in/gate_screen_fixture.h"
#include "support/console_capture.h"
#include "support/layout_checks.h"
#include "support/screen_window.h"

// The sign-in and pending-approval screens with the application's real providers over the Auth
// and Firestore emulators; only the window and the browser are the tests' own.
namespace zovra::app {
namespace {

using namespace std::chrono_literals;
using backend::ValueMap;

// Shows the full layout at the default size and at 700x500 with no clipped widget, then follows an
// Apple sign-in from the press to its end.
TEST_F(GateScreens, LoginShowsProgressFromThePressAndSignsOutBeforeTheSignInBegins) {
  ScreenWindow shown(std::make_unique<LoginScreen>(root));
  EXPECT_TRUE(shown.picture("login-full"));
  shown.resize({700, 500});
  EXPECT_EQ(clippedWidgets(shown.window), std::vector<std::string>{});
  EXPECT_TRUE(shown.picture("login-full-700x500"));
  shown.resize({800, 600});
  ASSERT_NE(shown.find<Button>("GoogleSignIn"), nullptr);
  // onOpen fires when the sign-in hands the portal to the browser, so the auth state read there
  // shows whether the sign-out before it had already finished.
  std::optional<bool> signedInWhenThePortalOpened;
  std::string portal;
  browser->onOpen = [&](BrowserLinkOpener&, const std::string& url) {
    signedInWhenThePortalOpened = kit->auth()->currentUser().has_value();
    portal = url;
  };

  // From here the spinner replaces the buttons, and it must stay through both the sign-out and the
  // wait for the browser.
  QTest::mouseClick(shown.find<Button>("AppleSignIn"), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown.find<Spinner>("SignInProgress") != nullptr; }, 5000));
  EXPECT_EQ(shown.find<Button>("AppleSignIn"), nullptr) << "no second press while an action runs";
  ASSERT_TRUE(QTest::qWaitFor([&] { return !portal.empty(); }, 10000));
  EXPECT_EQ(signedInWhenThePortalOpened, false) << "the sign-out was awaited before the sign-in";
  EXPECT_NE(shown.find<Spinner>("SignInProgress"), nullptr) << "still in progress between the two actions";
  EXPECT_TRUE(shown.picture("login-full-loading"));
  // 260x50 is the compact layout, and the spinner must survive the switch from the full one.
  shown.resize({260, 50});
  EXPECT_NE(shown.find<Spinner>("SignInProgress"), nullptr);
  EXPECT_TRUE(shown.picture("login-compact-loading"));

  // The token names the Apple subject and the fixture's user email; the callback address carries
  // it back as if the portal had redirected the browser there.
  const std::string token = appleToken("apple-ann", "ann@example.com");
  browser->load(callbackAddress(portal, "/callback?id_token=" + token));
  // The buttons coming back marks the end of the action; the compact layout still labels them with
  // the provider names.
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown.find<Button>("AppleSignIn") != nullptr; }, 15000));
  EXPECT_TRUE(kit->auth()->currentUser().has_value());
  EXPECT_EQ(shown.find<Button>("AppleSignIn")->text(), "Apple");
  EXPECT_EQ(shown.find<Button>("GoogleSignIn")->text(), "Google");
  EXPECT_TRUE(shown.picture("login-compact"));
}

// The refused subject signs in, but the user record's write is refused, so the sign-in ends in an
// error and not in a signed-in user.
TEST_F(GateScreens, AFailedSignInShowsItsErrorInWordsInTheFullLayoutOnlyAndLogsTheDetail) {
  test_support::ConsoleCapture console;
  ScreenWindow shown(std::make_unique<LoginScreen>(root));
  // returnTo answers the portal opening with the callback at once, so no manual load is needed.
  browser->onOpen = returnTo("/callback?id_token=" + appleToken("apple-refused", "refused@example.com"));
  QTest::mouseClick(shown.find<Button>("AppleSignIn"), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown.find<QLabel>("SignInError") != nullptr; }, 15000));
  // The record's rules refuse the write: what the physician reads, and what support reads.
  EXPECT_EQ(shown.find<QLabel>("SignInError")->text().toStdString(),
            "Error: Access was refused. Sign in again or contact support.");
  // The console line carries the bracketed error code that the on-screen words leave out.
  EXPECT_TRUE(console.printed("Error shown on the sign-in screen: [firestore/permission-denied] "));
  EXPECT_NE(shown.find<Button>("AppleSignIn"), nullptr) << "the buttons are offered again";
  EXPECT_TRUE(shown.picture("login-full-error"));
  shown.resize({700, 500});
  EXPECT_EQ(clippedWidgets(shown.window), std::vector<std::string>{});
  EXPECT_TRUE(shown.picture("login-full-error-700x500"));
  // At 260x199 the compact layout shows the buttons but not the error, while 800x200 is already
  // the full layout and shows it again.
  shown.resize({260, 199});
  EXPECT_EQ(shown.find<QLabel>("SignInError"), nullptr);
  EXPECT_NE(shown.find<Button>("GoogleSignIn"), nullptr);
  shown.resize({800, 200});
  EXPECT_NE(shown.find<QLabel>("SignInError"), nullptr) << "200 high is the full layout";
}

// In the compact layout a double tap restores the large window only when it lands on the line
// itself, 8 px in from its right edge and at half its height, and not on a button.
TEST_F(GateScreens, CompactLoginRestoresTheLargeWindowOnADoubleTapBesideTheButtons) {
  ScreenWindow shown(std::make_unique<LoginScreen>(root), {260, 50});
  auto* area = shown.find<QWidget>("CompactGateLine");
  ASSERT_NE(area, nullptr);
  // Calls made while the window was shown come before this index and are left out of every check
  // below.
  const std::size_t start = window->calls.size();
  QTest::mouseDClick(shown.find<Button>("GoogleSignIn"), Qt::LeftButton);
  // The short wait lets any window call arrive before the count is checked.
  QTest::qWait(50);
  EXPECT_EQ(window->calls.size(), start) << "a double tap on a button is the button's";
  QTest::mouseDClick(area, Qt::LeftButton, {}, QPoint(area->width() - 8, area->height() / 2));
  // callsAfter waits up to 5 s for the three restore calls and returns them in the order they
  // came.
  EXPECT_EQ(callsAfter(start, kRestoreCalls.size()), kRestoreCalls);
}

// The ManualScheduler replaces real time for this scope, so each 20 s period is stepped exactly.
TEST_F(GateScreens, PendingApprovalReReadsTheRecordEvery20SecondsUntilItGoesAcrossLayouts) {
  auto clock = std::make_shared<async::ManualScheduler>();
  async::ScopedScheduler scoped(clock);
  int rereads = 0;
  // A refreshing state of the user-info provider counts as one re-read of the record.
  auto reads = root->listen(userInfoProvider, [&](const auto&, const auto& next) {
    if (next.isRefreshing()) ++rereads;
  });
  auto shown = std::make_unique<ScreenWindow>(std::make_unique<PendingApprovalScreen>(root));
  EXPECT_TRUE(shown->picture("pending-full"));
  ::testing::internal::CaptureStdout();
  // 19999 ms gives none, and the next 1 ms, at 20000 ms, gives the first.
  clock->advance(19999ms);
  EXPECT_EQ(rereads, 0);
  clock->advance(1ms);
  EXPECT_EQ(rereads, 1) << "the first re-read 20 s after the screen was shown";
  shown->resize({260, 50});
  EXPECT_TRUE(shown->picture("pending-compact"));
  clock->advance(20s);
  EXPECT_EQ(rereads, 2) << "the layout switch keeps the timer";
  // Destroying the window must stop the timer, so a further 60 s adds no re-read.
  shown.reset();
  clock->advance(60s);
  EXPECT_EQ(rereads, 2) << "no re-read once the screen is gone";
  // The capture started before the first step and so holds the output of both re-reads.
  const std::string printed = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n') >= 2, true);
  EXPECT_NE(printed.find("checking approval status\n"), std::string::npos);
}

// The paragraph holds the portal address as a link between line breaks, and a refused launch is
// shown on the screen without anything being opened.
TEST_F(GateScreens, PendingApprovalLinksToTheRegistrationPageAndSaysWhenItCannot) {
  ScreenWindow shown(std::make_unique<PendingApprovalScreen>(root));
  auto* paragraph = shown.find<QLabel>("RegistrationParagraph");
  ASSERT_NE(paragraph, nullptr);
  EXPECT_TRUE(paragraph->text().contains("Please go to<br>"));
  EXPECT_TRUE(paragraph->text().contains(">https://portal.example.com/portal</a><br>to complete your registration."));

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
  // The paragraph is looked up again, since the earlier pointer predates the resize; with the
  // launch allowed, exactly one address is opened.
  emit shown.find<QLabel>("RegistrationParagraph")->linkActivated("https://portal.example.com/portal");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !browser->opened.empty(); }, 5000));
  EXPECT_EQ(browser->opened, std::vector<std::string>{"https://portal.example.com/portal"});

  // The sign-out button ends with no current user in the Auth emulator.
  QTest::mouseClick(shown.find<Button>("SignOut"), Qt::LeftButton);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !kit->auth()->currentUser().has_value(); }, 10000));
}

// Unlike the login line, a single tap anywhere on the pending line restores the large window.
TEST_F(GateScreens, CompactPendingRestoresOnASingleTap) {
  ScreenWindow shown(std::make_unique<PendingApprovalScreen>(root), {260, 50});
  auto* area = shown.find<QWidget>("CompactGateLine");
  const std::size_t start = window->calls.size();
  QTest::mouseClick(area, Qt::LeftButton, {}, QPoint(40, 20));
  EXPECT_EQ(callsAfter(start, kRestoreCalls.size()), kRestoreCalls);
}

}  // namespace
}  // namespace zovra::app
