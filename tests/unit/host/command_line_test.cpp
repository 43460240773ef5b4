#include <gtest/gtest.h>

#include "host/linux/command_line.h"

namespace zovra::host {
namespace {

struct Case {
  const char* name;
  std::vector<const char*> argv;
  std::vector<std::string> expected;
};

class CommandLine : public testing::TestWithParam<Case> {};

TEST_P(CommandLine, PassesEveryArgumentAfterTheProgramName) {
  const Case& c = GetParam();
  EXPECT_EQ(readCommandLineArguments(static_cast<int>(c.argv.size()), c.argv.data()), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLine,
    testing::Values(Case{"none", {"zovra"}, {}},
                    Case{"blank_inside_one", {"zovra", "first", "with blank"}, {"first", "with blank"}},
                    Case{"non_ascii_as_utf8", {"zovra", "Müller", "✓"}, {"Müller", "✓"}},
                    Case{"invalid_utf8_becomes_empty", {"zovra", "ok", "bad\xff\xfe", "-platform"}, {"ok", "", "-platform"}}),
    [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
}  // namespace zovra::host
