#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "redaction/redaction.h"

namespace zovra::redaction {
namespace {

TEST(Redaction, ReplacesEverySecretOnceEvenWhenItOccursInTheReplacement) {
  struct Row {
    std::string text;
    std::vector<std::string> secrets;  // up to two
    std::string expected;
  };
  const std::vector<Row> rows{
      {"API key abc123 with token t0k", {"abc123", "t0k"}, "API key [redacted] with token [redacted]"},
      {"abc abc", {"abc", ""}, "[redacted] [redacted]"},
      {"no secret here", {"", ""}, "no secret here"},
      // Secrets that occur inside "[redacted]" itself.
      {"red alert", {"red", ""}, "[redacted] alert"},
      {"a b a", {"a", ""}, "[redacted] b [redacted]"},
      {"[redacted] and more", {"[redacted]", ""}, "[redacted] and more"},
      {"was edacted", {"edacted", "d"}, "was [redacted]"},
      // Overlapping secrets: the first to start wins, the longer one where both start together.
      {"tok%2Den", {"tok-en", "tok%2Den"}, "[redacted]"},
      {"xxabcxx", {"abc", "xab"}, "x[redacted]cxx"},
      {"aaaa", {"aa", ""}, "[redacted][redacted]"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(redacted(row.text, {row.secrets.at(0), row.secrets.at(1)}), row.expected);
  }
}

}  // namespace
}  // namespace zovra::redaction
