/*
 * Tests SemanticVersion::parse, its ordering operators and isUpdateRequired. The precedence test
 * walks an ascending list one neighbouring pair at a time, and each pair must compare strictly
 * both ways. Further tests check that build metadata never changes the order, and that parse
 * refuses malformed texts and accepts valid edge cases. isUpdateRequired must answer true only for
 * a strictly newer feed version and stay silent on the console. When either side fails to parse,
 * it must name that side in a console message.
 */
#include <compare>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "app/services/update/semantic_version.h"
#include "support/console_capture.h"

namespace zovra::app {
namespace {

TEST(SemanticVersion, OrdersBySemanticVersionPrecedence) {
  // Each version ranks strictly above the one before it.
  const char* ascending[] = {"0.9.9",         "1.0.0-alpha",  "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta",
                             "1.0.0-beta.2",  "1.0.0-beta.11", "1.0.0-rc.1",   "1.0.0",            "1.0.1",
                             "1.9.0",         "1.10.0",        "2.0.0",        "18446744073709551616.0.0"};
  // Comparing only neighbours is enough to show the whole list ascends, since < is transitive. The
  // last entry's major, 2^64, is one past the largest 64-bit unsigned value, so parse must hold
  // majors beyond that range.
  for (std::size_t i = 1; i < std::size(ascending); ++i) {
    const auto lower = SemanticVersion::parse(ascending[i - 1]);
    const auto higher = SemanticVersion::parse(ascending[i]);
    // ASSERT ends the whole test on the first pair that fails to parse, before the dereferences
    // below touch an empty optional.
    ASSERT_TRUE(lower && higher) << ascending[i - 1] << " / " << ascending[i];
    EXPECT_TRUE(*lower < *higher) << ascending[i - 1] << " < " << ascending[i];
    EXPECT_TRUE(*higher > *lower) << ascending[i] << " > " << ascending[i - 1];
  }
}

TEST(SemanticVersion, BuildMetadataTakesNoPartInPrecedence) {
  struct Case {
    const char* left;
    const char* right;
    std::strong_ordering order;
  };
  const Case cases[] = {
      {"1.2.3+7", "1.2.3+8", std::strong_ordering::equal},
      {"1.2.3", "1.2.3+build.5", std::strong_ordering::equal},
      {"1.2.3-rc.1+zzz", "1.2.3-rc.1+aaa", std::strong_ordering::equal},
      {"1.2.3-rc.1+9", "1.2.3", std::strong_ordering::less},
      {"1.2.4+0", "1.2.3+99", std::strong_ordering::greater},
  };
  for (const Case& c : cases) {
    // Both optionals are dereferenced unchecked, so every text in the table must parse. For
    // example, 1.2.3-rc.1+9 against 1.2.3 is less: a pre-release ranks below its release, whatever
    // metadata follows the plus.
    EXPECT_EQ(*SemanticVersion::parse(c.left) <=> *SemanticVersion::parse(c.right), c.order) << c.left << " vs " << c.right;
  }
}

TEST(SemanticVersion, RefusesTextsThatAreNotSemanticVersions) {
  // Refused here: missing or extra numeric parts, surrounding blanks, a letter prefix, leading
  // zeros in a number, an empty part after '-' or '+', empty identifiers between dots, an
  // underscore, and a negative sign.
  for (const char* text : {"", "1", "1.2", "1.2.3.4", "v1.2.3", " 1.2.3", "1.2.3 ", "01.2.3", "1.02.3", "1.2.03",
                           "1.2.3-", "1.2.3+", "1.2.3-01", "1.2.3-a..b", "1.2.3+a..b", "1.2.3-a_b", "1.2.-3", "a.b.c"}) {
    EXPECT_FALSE(SemanticVersion::parse(text)) << '"' << text << '"';
  }
  // The contrast with the refusals: a leading zero is allowed in build metadata (001) and in an
  // alphanumeric identifier (0a), but not in a numeric pre-release identifier (01).
  for (const char* text : {"0.0.0", "1.2.3-0", "1.2.3-0a", "1.2.3-x-y.7", "1.2.3+001", "1.2.3-rc.1+exp.sha.5114f85"}) {
    EXPECT_TRUE(SemanticVersion::parse(text)) << '"' << text << '"';
  }
}

TEST(UpdateRequired, OnlyAStrictlyNewerFeedVersionRequiresAnUpdate) {
  struct Case {
    std::optional<std::string> feed;
    std::string own;
    bool required;
  };
  const Case cases[] = {
      {"1.3.0", "1.2.9", true},        {"1.2.9", "1.2.9", false},       {"1.2.8", "1.2.9", false},
      {"1.2.9+2", "1.2.9+1", false},   {"1.3.0-beta.1", "1.2.9", true}, {"1.3.0-beta.1", "1.3.0", false},
      {std::nullopt, "1.2.9", false},
  };
  for (const Case& c : cases) {
    // A fresh capture per case, so the emptiness check covers only that case's output.
    test_support::ConsoleCapture console;
    // 1.3.0-beta.1 over 1.3.0 answers false because that pre-release ranks below the release; an
    // absent feed version also answers false without printing anything.
    EXPECT_EQ(isUpdateRequired(c.feed, c.own), c.required) << c.feed.value_or("(none)") << " over " << c.own;
    EXPECT_TRUE(console.lines().empty());
  }
}

TEST(UpdateRequired, AVersionThatIsNotSemanticRequiresNothingAndSaysWhich) {
  {
    test_support::ConsoleCapture console;
    // A two-part feed version fails to parse, so the answer is false and the message names the
    // feed's side.
    EXPECT_FALSE(isUpdateRequired("2.0", "1.2.9"));
    EXPECT_TRUE(console.printed("Update check: the update feed's version \"2.0\" is not a semantic version"));
  }
  {
    test_support::ConsoleCapture console;
    // Here the own version fails instead, and the message names this copy's side.
    EXPECT_FALSE(isUpdateRequired("2.0.0", "dev"));
    EXPECT_TRUE(console.printed("Update check: this copy's version \"dev\" is not a semantic version"));
  }
}

}  // namespace
}  // namespace zovra::app
