#include <chrono>
#include <memory>
#include <thread>

#include <QCoreApplication>
#include <QElapsedTimer>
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

TEST(SingleInstance, OnlyTheCopyStartedToReplaceTheRunningOneWaitsForIt) {
  const QString key = SingleInstance::keyFor(QStringLiteral(":succession-%1").arg(QCoreApplication::applicationPid()));
  auto running = std::make_unique<SingleInstance>(key);
  ASSERT_TRUE(running->claim());
  const qint64 self = QCoreApplication::applicationPid();

  QElapsedTimer elapsed;
  elapsed.start();
  EXPECT_FALSE(SingleInstance(key).claim()) << "a second start";
  EXPECT_FALSE(SingleInstance(key).claim(self + 1)) << "a copy that replaces another process";
  EXPECT_LT(elapsed.elapsed(), 1000) << "neither waits";

  // The running copy ends a moment after it started its successor.
  std::thread ending([&running] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    running.reset();
  });
  SingleInstance successor(key);
  elapsed.restart();
  EXPECT_TRUE(successor.claim(self));
  EXPECT_GE(elapsed.elapsed(), 250);
  ending.join();
}

}  // namespace
}  // namespace zovra::host
