/*
 * Checks that a sink receives printLine lines but not terminal-only ones, that moving its
 * registration keeps it attached, and that it is dropped once both registrations end.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/console.h"

namespace zovra::console {
namespace {

TEST(Console, SinksReceiveEveryPrintedLineWhileRegistered) {
  std::vector<std::string> kept;
  {
    SinkRegistration registration = addSink([&](std::string_view line) { kept.emplace_back(line); });
    printLine("first");
    printToTerminalOnly("for the developer only");
    SinkRegistration moved = std::move(registration);
    printLine("second");
  }
  printLine("after release");
  EXPECT_EQ(kept, (std::vector<std::string>{"first", "second"}));
}

}  // namespace
}  // namespace zovra::console
