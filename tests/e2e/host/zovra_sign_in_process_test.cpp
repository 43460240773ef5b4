#include <chrono>
#include <unistd.h>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "integration/update/scripted_http_server.h"
#include "peers/google_oauth/google_oauth_fake.h"
#include "support/peers/auth_emulator.h"
#include "support/peers/firestore_emulator.h"
#include "support/peers/rest_call.h"
#include "support/screen_pictures.h"
#include "unit/window_control/x11_probe.h"

// The product as a physician starts it: the real executable with its application module on a
// private X server with a window manager, against the Auth and Firestore emulators, the update
// feed on loopback and a fake of Google's OAuth endpoints, with a browser that follows the
// sign-in page to the application's loopback listener. Driven only from outside, by keys and
// the window manager's close request.
namespace {

using zovra::peers::GoogleOAuthFake;
using zovra::testing::AuthEmulator;
using zovra::testing::FirestoreEmulator;
using zovra::testing::ScriptedHttpServer;

const char* const kClientId = "123456789012-abcdefghijklmnopqrstuvwxyz012345.apps.googleusercontent.com";
const char* const kClientSecret = "GOCSPX-fake-secret-0123456789abcd";

// Keys as a user types them, through XTest, and the windows a taskbar lists.
class Keyboard {
 public:
  Keyboard() : _display(XOpenDisplay(nullptr)) {}
  ~Keyboard() {
    if (_display) XCloseDisplay(_display);
  }
  Keyboard(const Keyboard&) = delete;
  Keyboard& operator=(const Keyboard&) = delete;

  // The managed client window titled `title`.
  std::optional<X11Probe::Window> clientNamed(const char* title) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    std::optional<X11Probe::Window> found;
    if (XGetWindowProperty(_display, DefaultRootWindow(_display), XInternAtom(_display, "_NET_CLIENT_LIST", False), 0,
                           1024, False, XA_WINDOW, &type, &format, &count, &remaining, &data) == Success &&
        data) {
      const auto* windows = reinterpret_cast<const ::Window*>(data);
      for (unsigned long i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        if (XFetchName(_display, windows[i], &name) && name) {
          if (std::string(name) == title) found = windows[i];
          XFree(name);
        }
      }
      XFree(data);
    }
    return found;
  }
  void press(KeySym key, bool shift = false) {
    const KeyCode shiftCode = XKeysymToKeycode(_display, XK_Shift_L);
    if (shift) XTestFakeKeyEvent(_display, shiftCode, True, CurrentTime);
    XTestFakeKeyEvent(_display, XKeysymToKeycode(_display, key), True, CurrentTime);
    XTestFakeKeyEvent(_display, XKeysymToKeycode(_display, key), False, CurrentTime);
    if (shift) XTestFakeKeyEvent(_display, shiftCode, False, CurrentTime);
    XSync(_display, False);
  }

 private:
  Display* _display;
};

class ZovraSignInProcessTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    firestore = std::make_unique<FirestoreEmulator>();
    firestore->start();
    auth = std::make_unique<AuthEmulator>();
    auth->start();
    const QByteArray claims =
        R"({"sub":"g-ann","email":"ann@example.com","email_verified":true,"name":"Ann Lee",)"
        R"("given_name":"Ann","family_name":"Lee"})";
    google = std::make_unique<GoogleOAuthFake>(
        kClientId, kClientSecret,
        GoogleOAuthFake::Tokens{"ya29.fake-access", zovra::testing::unsignedIdToken(claims), "1//fake-refresh"});
    feed = std::make_unique<ScriptedHttpServer>();
    // The running version: nothing to update.
    feed->answer("/appcast.xml", {200, R"(<rss xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle">)"
                                       R"(<channel><item><enclosure sparkle:os="windows" sparkle:version="0.3.7")"
                                       R"( url="https://example.com/zovra-setup.exe"/></item></channel></rss>)"});
  }
  static void TearDownTestSuite() {
    feed.reset();
    google.reset();
    auth.reset();
    firestore.reset();
  }

  void SetUp() override {
    firestore->reset();
    auth->reset();
    ASSERT_TRUE(home.isValid());
    // The browser: loads the sign-in page and follows its redirect to the loopback listener.
    browser = home.filePath("browser");
    QFile script(browser);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nexec curl -s -L -o /dev/null --max-time 30 \"$1\"\n");
    script.close();
    script.setPermissions(QFile::ExeOwner | QFile::ReadOwner);
  }

  void TearDown() override {
    console += QString::fromUtf8(zovra.readAll());
    if (zovra.state() != QProcess::NotRunning) {
      zovra.kill();
      zovra.waitForFinished(5000);
    }
    if (HasFailure()) {
      std::cerr << "zovra's console (exit status " << zovra.exitStatus() << ", code " << zovra.exitCode() << "):\n"
                << console.toStdString() << std::endl;
    }
  }

  QProcessEnvironment environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const auto set = [&env](const char* name, const std::string& value) {
      env.insert(QString::fromLatin1(name), QString::fromStdString(value));
    };
    set("ZOVRA_BACKEND_API_KEY", AuthEmulator::kApiKey);
    set("ZOVRA_BACKEND_APP_ID", "1:1234:web:abcd");
    set("ZOVRA_BACKEND_PROJECT_ID", FirestoreEmulator::kProjectId);
    set("ZOVRA_BACKEND_FIRESTORE", firestore->host());
    set("ZOVRA_BACKEND_FIRESTORE_TLS", "false");
    set("ZOVRA_BACKEND_IDENTITY_TOOLKIT", auth->identityToolkitUrl());
    set("ZOVRA_BACKEND_SECURE_TOKEN", auth->secureTokenUrl());
    set("ZOVRA_GOOGLE_CLIENT_ID", kClientId);
    set("ZOVRA_GOOGLE_CLIENT_SECRET", kClientSecret);
    set("ZOVRA_GOOGLE_AUTHORIZATION_ENDPOINT", google->authorizationEndpoint());
    set("ZOVRA_GOOGLE_TOKEN_ENDPOINT", google->tokenEndpoint());
    set("ZOVRA_WEB_PORTAL_ADDRESS", feed->url("").toStdString());
    env.insert("BROWSER", browser);
    return env;
  }

  // Waits until the console shows a line matching `pattern` after the lines matched so far;
  // gives its first capture.
  std::optional<QString> waitForLine(const QString& pattern, int milliseconds = 20000) {
    const QRegularExpression expression(QStringLiteral("^") + pattern + QStringLiteral("$"),
                                        QRegularExpression::MultilineOption);
    std::optional<QString> captured;
    (void)QTest::qWaitFor(
        [&] {
          console += QString::fromUtf8(zovra.readAll());
          const QRegularExpressionMatch match = expression.match(console, matchedUpTo);
          if (match.hasMatch()) {
            captured = match.lastCapturedIndex() > 0 ? match.captured(1) : match.captured(0);
            matchedUpTo = match.capturedEnd(0);
          }
          return captured.has_value() || zovra.state() == QProcess::NotRunning;
        },
        milliseconds);
    return captured;
  }

  std::optional<X11Probe::Window> findWindow() {
    std::optional<X11Probe::Window> found;
    (void)QTest::qWaitFor([&] {
      found = keys.clientNamed("zovra");
      return found && probe.viewable(*found);
    }, 20000);
    return found;
  }

  // The window as the X server shows it, written to screens/.
  void picture(X11Probe::Window window, const std::string& name) {
    QTest::qWait(700);
    const QRect area = probe.geometry(window);
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                            .toImage();
    zovra::test_support::savePicture(shot, name);
    EXPECT_TRUE(zovra::test_support::showsSomething(shot)) << name;
  }

  // As an administrator approves an account in the console, once the application has stored
  // it: the flags the record needs.
  void approve(const QString& uid) {
    const QString document = QString::fromStdString("http://" + firestore->host()) +
                             "/v1/projects/demo-zovra/databases/(default)/documents/users/" + uid;
    ASSERT_TRUE(QTest::qWaitFor([&] { return zovra::testing::restCall("GET", document) == 200; }, 10000));
    const QString url = document +
                        "?updateMask.fieldPaths=isApproved&updateMask.fieldPaths=isDeveloper"
                        "&updateMask.fieldPaths=debugMode&updateMask.fieldPaths=onBoardingCompleted";
    const QByteArray body = R"({"fields":{"isApproved":{"booleanValue":true},"isDeveloper":{"booleanValue":false},)"
                            R"("debugMode":{"booleanValue":false},"onBoardingCompleted":{"booleanValue":false}}})";
    QByteArray answer;
    ASSERT_EQ(zovra::testing::restCall("PATCH", url, body, &answer), 200) << answer.toStdString();
  }

  // Starts zovra and walks it from the sign-in screen to the main window as a new physician
  // does: Google sign-in, approval by an administrator, onboarding. Pictures of each step.
  void signInToMainWindow(X11Probe::Window& shown) {
    zovra.setProcessEnvironment(environment());
    zovra.setProcessChannelMode(QProcess::MergedChannels);
    zovra.start(QStringLiteral(ZOVRA_BIN_DIR "/zovra"), {});
    ASSERT_TRUE(zovra.waitForStarted());

    // Every run starts signed out, at the sign-in screen.
    ASSERT_TRUE(waitForLine("Router detected auth state change: null"));
    const auto window = findWindow();
    ASSERT_TRUE(window);
    shown = *window;
    // Prepared: the large window.
    EXPECT_TRUE(QTest::qWaitFor([&] { return probe.geometry(*window).size() == QSize(800, 600); }, 10000));
    EXPECT_FALSE(probe.hasNetWmState(*window, "_NET_WM_STATE_ABOVE"));
    picture(*window, "zovra_process_sign_in");

    // The Google button is the first control; the browser completes the flow.
    keys.press(XK_Tab);
    keys.press(XK_space);
    const auto uid = waitForLine("Router detected auth state change: ((?!null$)\\S+)");
    ASSERT_TRUE(uid && *uid != "null");
    // The new account, once stored, waits for an administrator.
    ASSERT_TRUE(waitForLine("saving user with uid: .*"));
    picture(*window, "zovra_process_pending_approval");
    EXPECT_FALSE(console.contains("ann@example.com")) << "the e-mail address reached the console";

    approve(*uid);
    // Seen at the next periodic re-read of the record.
    ASSERT_TRUE(waitForLine("Router detected user info change: true", 40000));
    picture(*window, "zovra_process_onboarding");
    EXPECT_FALSE(probe.hasNetWmState(*window, "_NET_WM_STATE_ABOVE"));

    // "Get Started" is the screen's last control.
    keys.press(XK_Tab, true);
    keys.press(XK_space);
    ASSERT_TRUE(waitForLine("Router detected onboarding completion change: true"));
    // Main mode: the window stays above the record application.
    EXPECT_TRUE(QTest::qWaitFor([&] { return probe.hasNetWmState(*window, "_NET_WM_STATE_ABOVE"); }, 10000));
    picture(*window, "zovra_process_main_window");
  }

  static inline std::unique_ptr<FirestoreEmulator> firestore;
  static inline std::unique_ptr<AuthEmulator> auth;
  static inline std::unique_ptr<GoogleOAuthFake> google;
  static inline std::unique_ptr<ScriptedHttpServer> feed;
  QTemporaryDir home;
  QString browser;
  QProcess zovra;
  QString console;
  qsizetype matchedUpTo = 0;
  X11Probe probe;
  Keyboard keys;
};

TEST_F(ZovraSignInProcessTest, SignsInWithGoogleWaitsForApprovalOnboardsAndSignsOutOnClose) {
  X11Probe::Window main = 0;
  signInToMainWindow(main);
  if (HasFatalFailure()) return;
  const std::optional<X11Probe::Window> window = main;

  // The user tile opens the settings dialog inside the window.
  const QRect large = probe.geometry(*window);
  probe.movePointer(large.topLeft() + QPoint(60, 28));
  probe.pressButton();
  probe.releaseButton();
  picture(*window, "zovra_process_settings");

  // Clicking into another application closes the dialog and leaves the strip near the corner.
  const X11Probe::Window other = probe.createWindow(QRect(40, 40, 300, 200), Qt::darkCyan);
  probe.movePointer(QPoint(100, 100));
  probe.pressButton();
  probe.releaseButton();
  probe.focus(other);
  ASSERT_TRUE(waitForLine("Window lost focus"));
  const QRect screen = probe.rootGeometry();
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return probe.geometry(*window) == QRect(screen.width() - 290, screen.height() - 125, 260, 50); }, 10000))
      << "the strip is at " << probe.geometry(*window).x() << "," << probe.geometry(*window).y();
  picture(*window, "zovra_process_strip");

  // Close signs out first, then the process ends with 0.
  const auto started = std::chrono::steady_clock::now();
  probe.requestClose(*window);
  ASSERT_TRUE(zovra.waitForFinished(15000));
  console += QString::fromUtf8(zovra.readAll());
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(8));
  EXPECT_EQ(zovra.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(zovra.exitCode(), 0);
  EXPECT_TRUE(console.contains("Firebase user signed out before exit")) << console.toStdString();
}

// Resident memory and processor time of the idle main window, by hand:
//   scripts/test-env/keyring-wm build/<preset>/tests/zovra_sign_in_process_test
//     --gtest_also_run_disabled_tests --gtest_filter='*Idle*'
struct ProcessFigures {
  double residentMiB = 0;
  double cpuSeconds = 0;
};

ProcessFigures figuresOf(qint64 pid) {
  ProcessFigures figures;
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (status.open(QIODevice::ReadOnly)) {
    for (const QByteArray& line : status.readAll().split('\n')) {
      if (line.startsWith("VmRSS:")) figures.residentMiB = line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    }
  }
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (stat.open(QIODevice::ReadOnly)) {
    const QByteArray text = stat.readAll();
    // Fields after the command's closing parenthesis: utime and stime are the 12th and 13th.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    figures.cpuSeconds = (fields.at(11).toDouble() + fields.at(12).toDouble()) / sysconf(_SC_CLK_TCK);
  }
  return figures;
}

TEST_F(ZovraSignInProcessTest, DISABLED_IdleOnTheMainWindow) {
  X11Probe::Window main = 0;
  signInToMainWindow(main);
  if (HasFatalFailure()) return;
  QTest::qWait(2000);
  const ProcessFigures start = figuresOf(zovra.processId());
  QTest::qWait(60000);
  const ProcessFigures idle = figuresOf(zovra.processId());
  std::cout << "resident after start " << start.residentMiB << " MiB, after 60 s idle " << idle.residentMiB
            << " MiB; processor time over 60 s idle " << (idle.cpuSeconds - start.cpuSeconds) * 1000 << " ms"
            << std::endl;
}

}  // namespace
