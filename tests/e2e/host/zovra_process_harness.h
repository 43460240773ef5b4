#pragma once

#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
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
#include "support/private_desktop.h"
#include "support/screen_pictures.h"
#include "unit/window_control/x11_probe.h"

// The product as a physician starts it: the real executable with its application module on a
// private X server with a window manager, against the Auth and Firestore emulators, the update
// feed on loopback and a fake of Google's OAuth endpoints, with a browser that follows the
// sign-in page to the application's loopback listener. Driven only from outside, by keys and
// the window manager. Its desktop folders are the test's own (home/data holds its files).
namespace zovra::e2e {

inline const char* const kClientId = "123456789012-abcdefghijklmnopqrstuvwxyz012345.apps.googleusercontent.com";
inline const char* const kClientSecret = "GOCSPX-fake-secret-0123456789abcd";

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
  void press(KeySym key, bool shift = false) { type(key, shift ? std::optional<KeySym>(XK_Shift_L) : std::nullopt); }
  // `key` with `modifier` (such as XK_Control_L) held around it.
  void pressWith(KeySym modifier, KeySym key) { type(key, modifier); }
  // `key`, with `modifier` when given, held down for `milliseconds` while the loop runs.
  void hold(KeySym key, std::optional<KeySym> modifier, int milliseconds) {
    const KeyCode held = modifier ? XKeysymToKeycode(_display, *modifier) : 0;
    if (modifier) XTestFakeKeyEvent(_display, held, True, CurrentTime);
    XTestFakeKeyEvent(_display, XKeysymToKeycode(_display, key), True, CurrentTime);
    XSync(_display, False);
    QTest::qWait(milliseconds);
    XTestFakeKeyEvent(_display, XKeysymToKeycode(_display, key), False, CurrentTime);
    if (modifier) XTestFakeKeyEvent(_display, held, False, CurrentTime);
    XSync(_display, False);
  }

 private:
  void type(KeySym key, std::optional<KeySym> modifier) {
    const KeyCode held = modifier ? XKeysymToKeycode(_display, *modifier) : 0;
    if (modifier) XTestFakeKeyEvent(_display, held, True, CurrentTime);
    XTestFakeKeyEvent(_display, XKeysymToKeycode(_display, key), True, CurrentTime);
    XTestFakeKeyEvent(_display, XKeysymToKeycode(_display, key), False, CurrentTime);
    if (modifier) XTestFakeKeyEvent(_display, held, False, CurrentTime);
    XSync(_display, False);
  }

  Display* _display;
};

// The managed client window titled `title`, once the X server shows it (within 20 s).
inline std::optional<X11Probe::Window> shownClient(Keyboard& keys, X11Probe& probe, const char* title) {
  std::optional<X11Probe::Window> found;
  (void)QTest::qWaitFor([&] {
    found = keys.clientNamed(title);
    return found && probe.viewable(*found);
  }, 20000);
  return found;
}

class ZovraProcessTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    firestore = std::make_unique<testing::FirestoreEmulator>();
    firestore->start();
    auth = std::make_unique<testing::AuthEmulator>();
    auth->start();
    const QByteArray claims =
        R"({"sub":"g-ann","email":"ann@example.com","email_verified":true,"name":"Ann Lee",)"
        R"("given_name":"Ann","family_name":"Lee"})";
    google = std::make_unique<peers::GoogleOAuthFake>(
        kClientId, kClientSecret,
        peers::GoogleOAuthFake::Tokens{"ya29.fake-access", testing::unsignedIdToken(claims), "1//fake-refresh"});
    feed = std::make_unique<testing::ScriptedHttpServer>();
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

  static void set(QProcessEnvironment& env, const char* name, const std::string& value) {
    env.insert(QString::fromLatin1(name), QString::fromStdString(value));
  }

  virtual QProcessEnvironment environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    set(env, "ZOVRA_BACKEND_API_KEY", testing::AuthEmulator::kApiKey);
    set(env, "ZOVRA_BACKEND_APP_ID", "1:1234:web:abcd");
    set(env, "ZOVRA_BACKEND_PROJECT_ID", testing::FirestoreEmulator::kProjectId);
    set(env, "ZOVRA_BACKEND_FIRESTORE", firestore->host());
    set(env, "ZOVRA_BACKEND_FIRESTORE_TLS", "false");
    set(env, "ZOVRA_BACKEND_IDENTITY_TOOLKIT", auth->identityToolkitUrl());
    set(env, "ZOVRA_BACKEND_SECURE_TOKEN", auth->secureTokenUrl());
    set(env, "ZOVRA_GOOGLE_CLIENT_ID", kClientId);
    set(env, "ZOVRA_GOOGLE_CLIENT_SECRET", kClientSecret);
    set(env, "ZOVRA_GOOGLE_AUTHORIZATION_ENDPOINT", google->authorizationEndpoint());
    set(env, "ZOVRA_GOOGLE_TOKEN_ENDPOINT", google->tokenEndpoint());
    set(env, "ZOVRA_WEB_PORTAL_ADDRESS", feed->url("").toStdString());
    env.insert("BROWSER", browser);
    // The machine's default browser must not take the sign-in page from the stand-in.
    test_support::usePrivateDesktop(env, home.path(), browser);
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

  std::optional<X11Probe::Window> findWindow(const char* title = "zovra") { return shownClient(keys, probe, title); }

  // The window as the X server shows it, written to screens/.
  void picture(X11Probe::Window window, const std::string& name) { picture(probe.geometry(window), name); }
  // What the X server shows in `area` (root coordinates), written to screens/.
  void picture(const QRect& area, const std::string& name) {
    QTest::qWait(700);
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                            .toImage();
    test_support::savePicture(shot, name);
    EXPECT_TRUE(test_support::showsSomething(shot)) << name;
  }

  // The address of a document in the Firestore emulator's REST interface.
  static QString documentUrl(const QString& path) {
    return QString::fromStdString("http://" + firestore->host()) +
           "/v1/projects/demo-zovra/databases/(default)/documents/" + path;
  }

  // As an administrator approves an account in the console, once the application has stored
  // it: the flags the record needs, and `moreFields` (in the REST interface's typed form).
  void approve(const QString& uid, const QJsonObject& moreFields = {}) {
    const QString document = documentUrl("users/" + uid);
    ASSERT_TRUE(QTest::qWaitFor([&] { return testing::restCall("GET", document) == 200; }, 10000));
    QJsonObject fields{{"isApproved", QJsonObject{{"booleanValue", true}}},
                       {"isDeveloper", QJsonObject{{"booleanValue", false}}},
                       {"debugMode", QJsonObject{{"booleanValue", false}}},
                       {"onBoardingCompleted", QJsonObject{{"booleanValue", false}}}};
    for (auto field = moreFields.begin(); field != moreFields.end(); ++field) fields[field.key()] = field.value();
    QString url = document + "?";
    for (const QString& name : fields.keys()) url += "updateMask.fieldPaths=" + name + "&";
    url.chop(1);
    const QByteArray body = QJsonDocument(QJsonObject{{"fields", fields}}).toJson(QJsonDocument::Compact);
    QByteArray answer;
    ASSERT_EQ(testing::restCall("PATCH", url, body, &answer), 200) << answer.toStdString();
  }

  // Starts zovra and walks it from the sign-in screen to the main window as a new physician
  // does: Google sign-in, approval by an administrator, onboarding. Pictures of each step.
  void signInToMainWindow(X11Probe::Window& shown, const QJsonObject& accountFields = {}) {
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
    picture(*window, signInPictures + "_sign_in");

    // The Google button is the first control; the browser completes the flow.
    keys.press(XK_Tab);
    keys.press(XK_space);
    const auto uid = waitForLine("Router detected auth state change: ((?!null$)\\S+)");
    ASSERT_TRUE(uid && *uid != "null");
    // The new account, once stored, waits for an administrator.
    ASSERT_TRUE(waitForLine("saving user with uid: .*"));
    picture(*window, signInPictures + "_pending_approval");
    EXPECT_FALSE(console.contains("ann@example.com")) << "the e-mail address reached the console";

    approve(*uid, accountFields);
    // Seen at the next periodic re-read of the record.
    ASSERT_TRUE(waitForLine("Router detected user info change: true", 40000));
    picture(*window, signInPictures + "_onboarding");
    EXPECT_FALSE(probe.hasNetWmState(*window, "_NET_WM_STATE_ABOVE"));

    // "Get Started" is the screen's last control.
    keys.press(XK_Tab, true);
    keys.press(XK_space);
    ASSERT_TRUE(waitForLine("Router detected onboarding completion change: true"));
    // Main mode: the window stays above the record application.
    EXPECT_TRUE(QTest::qWaitFor([&] { return probe.hasNetWmState(*window, "_NET_WM_STATE_ABOVE"); }, 10000));
    picture(*window, signInPictures + "_main_window");
  }

  static inline std::unique_ptr<testing::FirestoreEmulator> firestore;
  static inline std::unique_ptr<testing::AuthEmulator> auth;
  static inline std::unique_ptr<peers::GoogleOAuthFake> google;
  static inline std::unique_ptr<testing::ScriptedHttpServer> feed;
  // The pictures of the sign-in road are named with this.
  std::string signInPictures = "zovra_process";
  QTemporaryDir home;
  QString browser;
  QProcess zovra;
  QString console;
  qsizetype matchedUpTo = 0;
  X11Probe probe;
  Keyboard keys;
};

}  // namespace zovra::e2e
