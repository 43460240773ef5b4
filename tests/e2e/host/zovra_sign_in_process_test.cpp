#include <chrono>
#include <csignal>
#include <unistd.h>
#include <iostream>
#include <optional>

#include <QFile>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

#include "zovra_process_harness.h"

// Sign-in to the main window and close, as a physician does it.
namespace {

using ZovraSignInProcessTest = zovra::e2e::ZovraProcessTest;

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

TEST_F(ZovraSignInProcessTest, SigtermOnTheMainWindowSignsOutAsClosingItDoesAndEndsWithZero) {
  X11Probe::Window main = 0;
  signInToMainWindow(main);
  if (HasFatalFailure()) return;
  // A desktop that logs out.
  ::kill(static_cast<pid_t>(zovra.processId()), SIGTERM);
  ASSERT_TRUE(zovra.waitForFinished(15000));
  console += QString::fromUtf8(zovra.readAll());
  EXPECT_EQ(zovra.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(zovra.exitCode(), 0);
  EXPECT_TRUE(console.contains("SIGTERM received: Zovra ends as when its window is closed.")) << console.toStdString();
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
