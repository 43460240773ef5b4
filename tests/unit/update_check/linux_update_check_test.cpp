#include <gtest/gtest.h>

#include "async/blocking_wait.h"
#include "plugins/update_check/linux/linux_update_check.h"

namespace zovra::plugins {
namespace {

// An installed Linux copy is updated by its package manager: the start-up's three calls are
// accepted and change nothing.
TEST(LinuxUpdateCheck, AcceptsTheStartUpsThreeCalls) {
  LinuxUpdateCheck checker;
  EXPECT_NO_THROW(async::blockingWait(checker.setFeedUrl("https://portal.example.com/appcast.xml")));
  EXPECT_NO_THROW(async::blockingWait(checker.checkForUpdates(UpdateCheckMode::foreground)));
  EXPECT_NO_THROW(async::blockingWait(checker.setScheduledCheckInterval(std::chrono::seconds(0))));
}

}  // namespace
}  // namespace zovra::plugins
