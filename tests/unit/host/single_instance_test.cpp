#include <chrono>
#include <memory>
#include <thread>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QString>
#include <gtest/gtest.h>

#include "host/linux/single_instance.h"

namespace zovra::host {
namespace {

TEST(SingleInstance, OneDisplayHasOneKeyWhateverItsScreenAndNoKeyCarriesAPath) {
  EXPECT_EQ(SingleInstance::keyFor(":1"), "zovra-display-_1");
  EXPECT_EQ(SingleInstance::keyFor(":1.0"), SingleInstance::keyFor(":1"));
  EXPECT_EQ(SingleInstance::keyFor("workstation.example:10.1"), SingleInstance::keyFor("workstation.example:10"));
  EXPECT_NE(SingleInstance::keyFor(":1"), SingleInstance::keyFor(":10"));
  EXPECT_NE(SingleInstance::keyFor(":1"), SingleInstance::keyFor("other-host:1"));
  EXPECT_EQ(SingleInstance::keyFor("../../etc/x:0"), "zovra-display-______etc_x_0");
}

TEST(SingleInstance, ACopyStartedByTheRunningOneWaitsForItToEndAndNoOtherDoes) {
  const QString key = SingleInstance::keyFor(QStringLiteral(":succession-%1").arg(QCoreApplication::applicationPid()));
  qunsetenv(SingleInstance::kStartedByVariable);
  auto running = std::make_unique<SingleInstance>(key);
  ASSERT_TRUE(running->claim());
  // What the running copy starts (a restart, an update) inherits this.
  EXPECT_EQ(qEnvironmentVariable(SingleInstance::kStartedByVariable),
            QString::number(QCoreApplication::applicationPid()));

  QElapsedTimer elapsed;
  elapsed.start();
  qputenv(SingleInstance::kStartedByVariable, QByteArray::number(QCoreApplication::applicationPid() + 1));
  EXPECT_FALSE(SingleInstance(key).claim()) << "started by another process";
  qunsetenv(SingleInstance::kStartedByVariable);
  EXPECT_FALSE(SingleInstance(key).claim()) << "started by the user";
  EXPECT_LT(elapsed.elapsed(), 1000) << "neither waits";

  // The running copy ends a moment after it started its successor.
  qputenv(SingleInstance::kStartedByVariable, QByteArray::number(QCoreApplication::applicationPid()));
  std::thread ending([&running] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    running.reset();
  });
  SingleInstance successor(key);
  elapsed.restart();
  EXPECT_TRUE(successor.claim());
  EXPECT_GE(elapsed.elapsed(), 250);
  ending.join();
}

TEST(SingleInstance, ALockFileLeftByACopyThatEndedStopsNoOne) {
  const QString key = SingleInstance::keyFor(QStringLiteral(":left-%1").arg(QCoreApplication::applicationPid()));
  QFile left(QDir(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)).filePath(key + ".lock"));
  ASSERT_TRUE(left.open(QIODevice::WriteOnly));
  left.write("4194303\nzovra\n");
  left.close();
  qunsetenv(SingleInstance::kStartedByVariable);
  SingleInstance copy(key);
  EXPECT_TRUE(copy.claim());
  left.remove();
}

}  // namespace
}  // namespace zovra::host
