/*
 * Tests the Linux relaunch plugin with the real detached-process launcher. A program that starts
 * gets its arguments passed unchanged, and the quit callback then runs once. A program that cannot
 * start makes relaunch throw and leaves the quit count at zero. relaunchOf wires the program,
 * arguments, folder and system environment together with a callback that counts quits.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "async/blocking_wait.h"
#include "plugins/relaunch/linux/linux_relaunch.h"
#include "process_launch/process_launch.h"

namespace zovra::plugins {
namespace {

LinuxRelaunch relaunchOf(const QString& program, const QStringList& arguments, const QString& folder, int& quits) {
  // The callback captures quits by reference, so the counter must outlive the returned object.
  return LinuxRelaunch({program, arguments, folder, QProcessEnvironment::systemEnvironment(),
                        process_launch::startDetachedProcessWithEnvironment, [&quits] { ++quits; }});
}

TEST(LinuxRelaunch, StartsTheProgramWithEachArgumentAsItIsThenEndsTheLoop) {
  QTemporaryDir folder;
  int quits = 0;
  // touch makes one file per argument: a shell would have split or run these.
  const QStringList arguments{folder.filePath("two words; touch split"), folder.filePath("$(touch ran)")};
  LinuxRelaunch relaunch = relaunchOf("/usr/bin/touch", arguments, folder.path(), quits);
  async::blockingWait(relaunch.relaunch({}));
  // The process is detached, so the test polls for up to ten seconds for touch to create its
  // files.
  ASSERT_TRUE(QTest::qWaitFor([&] { return QDir(folder.path()).entryList(QDir::Files).size() == 2; }, 10000));
  // Exactly the two argument strings became file names, so nothing split or expanded them.
  EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files),
            (QStringList{"$(touch ran)", "two words; touch split"}));
  EXPECT_TRUE(QTest::qWaitFor([&] { return quits == 1; }, 1000));
}

TEST(LinuxRelaunch, AProgramThatCannotStartLeavesTheApplicationRunning) {
  QTemporaryDir folder;
  int quits = 0;
  LinuxRelaunch relaunch = relaunchOf(folder.filePath("gone/zovra"), {}, folder.path(), quits);
  EXPECT_THROW(async::blockingWait(relaunch.relaunch({})), RelaunchError);
  // Gives a quit that may have been queued a moment to run before the count is checked.
  QTest::qWait(50);
  EXPECT_EQ(quits, 0);
}

}  // namespace
}  // namespace zovra::plugins
