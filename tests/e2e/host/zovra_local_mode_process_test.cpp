#include <csignal>
#include <optional>

#include <unistd.h>

#include <QFile>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTest>
#include <QUrlQuery>
#include <gtest/gtest.h>

#include "support/peers/browser_call.h"
#include "zovra_process_harness.h"

// A newcomer's first run, as the README has it: `scripts/run --local` (the local-mode launcher
// that it starts) brings up the emulators and the stand-in for Google's sign-in page, the
// newcomer signs in on that page in the browser, the account is approved, onboarding leads to
// the main window, and Ctrl+C in the terminal ends it all.
namespace {

using zovra::testing::browserCall;

bool listening(quint16 port) {
  QTcpSocket socket;
  socket.connectToHost(QHostAddress::LocalHost, port);
  return socket.waitForConnected(1000);
}

class LocalModeProcessTest : public zovra::e2e::ZovraProcessTest {
 protected:
  // Local mode brings its own peers.
  static void SetUpTestSuite() {}
  static void TearDownTestSuite() {}

  void SetUp() override {
    ASSERT_TRUE(home.isValid());
    // The browser, for the page only: what it is asked to open is written down, and the
    // newcomer's part in it is played by the test.
    browser = home.filePath("browser");
    opened = home.filePath("opened");
    QFile script(browser);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\necho \"$1\" >> '" + opened.toUtf8() + "'\n");
    script.close();
    script.setPermissions(QFile::ExeOwner | QFile::ReadOwner);
  }

  QProcessEnvironment environment() const override {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("BROWSER", browser);
    // The machine's default browser must not take the sign-in page from the stand-in.
    zovra::test_support::usePrivateDesktop(env, home.path(), browser);
    return env;
  }

  // The address the application asked the browser to open.
  std::optional<QUrl> openedAddress() {
    std::optional<QUrl> address;
    (void)QTest::qWaitFor([&] {
      QFile file(opened);
      if (file.open(QIODevice::ReadOnly)) {
        const QByteArray line = file.readLine().trimmed();
        if (!line.isEmpty()) address = QUrl(QString::fromUtf8(line));
      }
      return address.has_value();
    }, 10000);
    return address;
  }

  QString opened;
};

TEST_F(LocalModeProcessTest, ANewcomerSignsInThroughTheLocalStandInAndReachesTheMainWindow) {
  zovra.setProcessEnvironment(environment());
  zovra.setProcessChannelMode(QProcess::MergedChannels);
  // Its own process group, as a terminal gives a command.
  zovra.setChildProcessModifier([] { ::setpgid(0, 0); });
  zovra.start(QStringLiteral(ZOVRA_LOCAL_MODE), {QStringLiteral(ZOVRA_BIN_DIR "/zovra")});
  ASSERT_TRUE(zovra.waitForStarted());

  const auto firestorePort = waitForLine("Local mode: Firestore emulator on 127.0.0.1:(\\d+), .*", 120000);
  ASSERT_TRUE(firestorePort) << console.toStdString();
  ASSERT_TRUE(waitForLine("Router detected auth state change: null"));
  X11Probe::Window window = 0;
  if (const auto found = findWindow()) window = *found;
  ASSERT_NE(window, 0u);
  // Prepared: the large window, centred.
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        const QRect shown = probe.geometry(window);
        const QPoint offCentre = shown.center() - probe.rootGeometry().center();
        return shown.size() == QSize(800, 600) && offCentre.manhattanLength() < 40;
      },
      10000));
  picture(window, "local_mode_sign_in");

  // The Google button is the first control: the browser opens the stand-in's page.
  keys.press(XK_Tab);
  keys.press(XK_space);
  const std::optional<QUrl> address = openedAddress();
  ASSERT_TRUE(address);
  EXPECT_EQ(address->host(), "127.0.0.1") << "the page is served on this computer";
  const zovra::testing::BrowserAnswer page = browserCall(*address);
  ASSERT_EQ(page.status, 200);
  EXPECT_TRUE(page.body.contains("<strong>This is not Google.</strong> It is a local stand-in for Google's sign-in"))
      << "the page says on its face what it is";
  const QRegularExpressionMatch formId =
      QRegularExpression(R"re(name="form" value="([^"]+)")re").match(QString::fromUtf8(page.body));
  ASSERT_TRUE(formId.hasMatch()) << page.body.toStdString();

  // The newcomer types a name and an address and presses Sign in.
  QUrlQuery form;
  form.addQueryItem("form", formId.captured(1));
  form.addQueryItem("name", "Ann Lee");
  form.addQueryItem("email", "ann@example.com");
  form.addQueryItem("answer", "allow");
  QUrl consent = *address;
  consent.setPath("/o/oauth2/v2/auth/consent");
  consent.setQuery(QString());
  EXPECT_EQ(browserCall(consent, form).status, 200) << "the browser lands on the application's own answer";

  const auto uid = waitForLine("Router detected auth state change: ((?!null$)\\S+)");
  ASSERT_TRUE(uid);
  EXPECT_TRUE(waitForLine("Local mode: approved the account " + *uid + ", as an administrator would."));
  ASSERT_TRUE(waitForLine("Router detected user info change: true", 40000));
  picture(window, "local_mode_onboarding");
  // "Get Started" is the screen's last control.
  keys.press(XK_Tab, true);
  keys.press(XK_space);
  ASSERT_TRUE(waitForLine("Router detected onboarding completion change: true"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return probe.hasNetWmState(window, "_NET_WM_STATE_ABOVE"); }, 10000))
      << "main mode";
  picture(window, "local_mode_main_window");
  EXPECT_FALSE(console.contains("ann@example.com")) << "the e-mail address reached the console";

  // Ctrl+C in the terminal: the whole of local mode ends, signed out, and the emulators with it.
  ::kill(-static_cast<pid_t>(zovra.processId()), SIGINT);
  ASSERT_TRUE(zovra.waitForFinished(30000));
  console += QString::fromUtf8(zovra.readAll());
  EXPECT_EQ(zovra.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(zovra.exitCode(), 0);
  EXPECT_TRUE(console.contains("SIGINT received: Zovra ends as when its window is closed.")) << console.toStdString();
  EXPECT_TRUE(console.contains("Firebase user signed out before exit")) << console.toStdString();
  EXPECT_FALSE(listening(firestorePort->toUShort())) << "the Firestore emulator was left running";
}

}  // namespace
