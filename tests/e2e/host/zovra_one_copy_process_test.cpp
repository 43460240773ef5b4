/*
 * Tests the zovra executable as separate processes. Copy starts one with stdout and stderr merged
 * and gathers its console each time it is read. ZovraCopies gives every copy the same environment,
 * with a private desktop and all backend addresses on loopback port 1. heldByAnotherClient asks
 * the X server whether a key is already grabbed. The first test checks that a second start gives
 * way to the running copy, and that a later start gets the hot keys once the first copy has ended;
 * the second checks that SIGTERM and SIGINT each end a copy with exit code 0.
 */
#include <csignal>
#include <memory>
#include <optional>

#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

#include "zovra_process_harness.h"

// One copy of zovra for a user on a display, and the ends a desktop or a terminal asks for: the
// real executable on a private X server with a window manager and a keyring. Its backend points
// at closed loopback ports, enough for the sign-in screen and the hot keys.
namespace {

using zovra::e2e::Keyboard;

// A started zovra and what it printed.
class Copy {
 public:
  explicit Copy(const QProcessEnvironment& environment) {
    _process.setProcessEnvironment(environment);
    _process.setProcessChannelMode(QProcess::MergedChannels);
    _process.start(QStringLiteral(ZOVRA_BIN_DIR "/zovra"), {});
  }
  // Kills a copy that is still running, so a test that stops at a failed ASSERT does not leave it
  // holding the display's hot keys for later copies.
  ~Copy() {
    if (_process.state() != QProcess::NotRunning) {
      _process.kill();
      _process.waitForFinished(5000);
    }
  }

  QProcess& process() { return _process; }
  qint64 id() const { return _process.processId(); }

  // Whether a line matching `pattern` is printed within `milliseconds`.
  bool waitForLine(const QString& pattern, int milliseconds = 20000) {
    // The pattern must match a whole line: with MultilineOption, ^ and $ mark line ends, so
    // "Router detected auth state change: null" does not match inside a longer line.
    const QRegularExpression expression(QStringLiteral("^") + pattern + QStringLiteral("$"),
                                        QRegularExpression::MultilineOption);
    // The wait also stops when the process has ended, and the match is then run again. A copy that
    // exits without printing the line gives false at once instead of after the full timeout.
    // Unlike the harness's waitForLine, this searches the whole console, so a line printed earlier
    // matches again.
    return QTest::qWaitFor(
        [&] {
          read();
          return expression.match(_console).hasMatch() || _process.state() == QProcess::NotRunning;
        },
        milliseconds) &&
           expression.match(_console).hasMatch();
  }
  bool finished(int milliseconds = 15000) {
    const bool ended = _process.waitForFinished(milliseconds);
    read();
    return ended;
  }
  const QString& console() {
    read();
    return _console;
  }

 private:
  // readAll returns only what has arrived since the last call, so every accessor calls read first
  // to keep _console complete.
  void read() { _console += QString::fromUtf8(_process.readAll()); }

  QProcess _process;
  QString _console;
};

// Whether another client holds `key` without modifiers: grabbing it is refused with BadAccess.
bool heldByAnotherClient(KeySym key) {
  // The variable is static because X takes a plain function pointer as the error handler, and a
  // lambda without captures can only reach static state. It is reset on every call.
  static bool refused = false;
  refused = false;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  const auto previous = XSetErrorHandler([](Display*, XErrorEvent* error) {
    if (error->error_code == BadAccess) refused = true;
    return 0;
  });
  const KeyCode code = XKeysymToKeycode(display, key);
  XGrabKey(display, code, 0, DefaultRootWindow(display), False, GrabModeAsync, GrabModeAsync);
  // XSync waits for the server to reply, so a BadAccess error reaches the handler before refused
  // is checked.
  XSync(display, False);
  // The key is ungrabbed only if the grab worked, so the probe leaves the key free for the next
  // copy.
  if (!refused) XUngrabKey(display, code, 0, DefaultRootWindow(display));
  XSync(display, False);
  XSetErrorHandler(previous);
  XCloseDisplay(display);
  return refused;
}

class ZovraCopies : public ::testing::Test {
 protected:
  QProcessEnvironment environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The copies keep their settings and log in a desktop of the test's own.
    zovra::test_support::usePrivateDesktop(env, desktop.path());
    env.insert("ZOVRA_BACKEND_API_KEY", "fake-api-key");
    env.insert("ZOVRA_BACKEND_APP_ID", "1:1234:web:abcd");
    env.insert("ZOVRA_BACKEND_PROJECT_ID", "demo-zovra");
    // Port 1 on loopback: no backend answers there, which is enough for the sign-in screen and the
    // hot keys.
    env.insert("ZOVRA_BACKEND_FIRESTORE", "127.0.0.1:1");
    env.insert("ZOVRA_BACKEND_FIRESTORE_TLS", "false");
    env.insert("ZOVRA_BACKEND_IDENTITY_TOOLKIT", "http://127.0.0.1:1/identitytoolkit.googleapis.com/v1");
    env.insert("ZOVRA_BACKEND_SECURE_TOKEN", "http://127.0.0.1:1/securetoken.googleapis.com/v1");
    env.insert("ZOVRA_BACKEND_STORAGE", "http://127.0.0.1:1");
    return env;
  }

  // Started, its window shown, its six hot keys registered.
  void expectRunning(Copy& copy) {
    ASSERT_TRUE(copy.process().waitForStarted());
    EXPECT_TRUE(copy.waitForLine("Router detected auth state change: null")) << copy.console().toStdString();
    // Each hot key prints one such line, so exactly 6 in the console means all six were
    // registered.
    const auto registered = [&] { return copy.console().count("Hotkey registered successfully for ") == 6; };
    EXPECT_TRUE(QTest::qWaitFor(registered, 20000)) << copy.console().toStdString();
    EXPECT_FALSE(copy.console().contains("Error registering hotkey")) << copy.console().toStdString();
  }

  std::optional<X11Probe::Window> windowOf() { return zovra::e2e::shownClient(keys, probe, "zovra"); }

  QTemporaryDir desktop;
  X11Probe probe;
  Keyboard keys;
};

TEST_F(ZovraCopies, AStartWhileOneRunsBringsItsWindowForwardAndEndsAndALaterStartTakesTheHotKeys) {
  auto first = std::make_unique<Copy>(environment());
  expectRunning(*first);
  const auto window = windowOf();
  ASSERT_TRUE(window);
  // The physician works in the record application meanwhile.
  const X11Probe::Window other = probe.createWindow(QRect(100, 100, 900, 700), Qt::darkCyan);
  probe.focus(other);
  ASSERT_TRUE(QTest::qWaitFor([&] { return probe.hasFocus(other) && probe.stackedAbove(other, *window); }, 5000));

  Copy second(environment());
  // The second copy has to end on its own within the 15-second default.
  ASSERT_TRUE(second.finished());
  EXPECT_EQ(second.process().exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.process().exitCode(), 0);
  EXPECT_TRUE(second.console().contains(QStringLiteral("Zovra is already running for this user on this display "
                                                       "(process %1): its window was brought forward, and this "
                                                       "copy ends.")
                                            .arg(first->id())))
      << second.console().toStdString();
  EXPECT_FALSE(second.console().contains("Hotkey")) << "it never reached the hot keys";
  EXPECT_TRUE(first->waitForLine("Zovra was started again on this display: this copy's window comes forward instead."));
  EXPECT_TRUE(QTest::qWaitFor([&] { return probe.hasFocus(*window) && probe.stackedAbove(*window, other); }, 5000))
      << "the running copy's window is not in front";
  EXPECT_TRUE(heldByAnotherClient(XK_F12)) << "the running copy keeps its hot keys";
  EXPECT_EQ(keys.clientNamed("zovra"), window) << "one window titled zovra";

  probe.requestClose(*window);
  ASSERT_TRUE(first->finished());
  EXPECT_EQ(first->process().exitCode(), 0);
  // Destroying the finished first copy releases it before the test checks that F12 is free again.
  first.reset();
  EXPECT_FALSE(heldByAnotherClient(XK_F12));

  Copy third(environment());
  expectRunning(third);
  EXPECT_TRUE(heldByAnotherClient(XK_F12));
}

TEST_F(ZovraCopies, TerminationSignalsEndItAsClosingTheWindowDoes) {
  for (const auto& [signal, name] : {std::pair{SIGTERM, "SIGTERM"}, std::pair{SIGINT, "SIGINT"}}) {
    SCOPED_TRACE(name);
    Copy copy(environment());
    ASSERT_TRUE(copy.process().waitForStarted());
    ASSERT_TRUE(copy.waitForLine("Router detected auth state change: null")) << copy.console().toStdString();
    ASSERT_TRUE(windowOf());
    ::kill(static_cast<pid_t>(copy.id()), signal);
    ASSERT_TRUE(copy.finished());
    EXPECT_EQ(copy.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(copy.process().exitCode(), 0);
    EXPECT_TRUE(copy.console().contains(QString(name) + " received: Zovra ends as when its window is closed."))
        << copy.console().toStdString();
  }
}

}  // namespace
