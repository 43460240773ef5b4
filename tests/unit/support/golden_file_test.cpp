/*
 * Checks the golden-file helpers: describeDifference turns two texts into a report of their first
 * differing line, and matchesGoldenFile compares a text with a file under the golden folder and
 * explains a mismatch or a missing file.
 */
#include <gtest/gtest.h>

#include <QtGlobal>

#include "support/golden_file.h"

namespace zovra::golden {
namespace {

// These checks read their golden files; they must never rewrite them.
class GoldenFile : public testing::Test {
 protected:
  // Cleared before every test, so a value set in the shell that runs the suite cannot make these
  // checks write files.
  void SetUp() override { qunsetenv("ZOVRA_UPDATE_GOLDEN"); }
};

TEST_F(GoldenFile, DifferenceNamesTheLineAndColumnAndShowsBothLinesWithTheirBlanks) {
  const auto report = describeDifference("one\ntwo\nthree\nfour  \nfive\n", "one\ntwo\nthree\nfour\nfive\n");
  EXPECT_EQ(report,
            "first difference at line 4, column 5:\n"
            "    2  \"two\"\n"
            "    3  \"three\"\n"
            "  - 4  \"four  \"   (expected)\n"
            "  + 4  \"four\"   (actual)\n"
            "expected 26 bytes in 6 lines, got 24 bytes in 6 lines");
}

TEST_F(GoldenFile, DifferenceShowsATextThatEndsEarlyAndControlCharacters) {
  // "a\tb\nmore" is 3+1+4 = 8 bytes; the tab is shown escaped, and the line the actual text lacks
  // is shown as <end of text>.
  EXPECT_EQ(describeDifference("a\tb\nmore", "a\tb"),
            "first difference at line 2, column 1:\n"
            "    1  \"a\\tb\"\n"
            "  - 2  \"more\"   (expected)\n"
            "  + 2  <end of text>   (actual)\n"
            "expected 8 bytes in 2 lines, got 3 bytes in 1 line");
  // Equal texts yield an empty report, not a header with no lines.
  EXPECT_EQ(describeDifference("same", "same"), "");
}

TEST_F(GoldenFile, AMismatchReportsTheFileAndHowToAcceptTheNewText) {
  const auto result = matchesGoldenFile("something else\n", "golden_file/sample.txt");
  EXPECT_FALSE(result);
  const std::string message = result.message();
  EXPECT_NE(message.find("golden_file/sample.txt"), std::string::npos) << message;
  EXPECT_NE(message.find("first difference at line 1, column 1"), std::string::npos) << message;
  EXPECT_NE(message.find("ZOVRA_UPDATE_GOLDEN=1"), std::string::npos) << message;
  // The file holds exactly this text, so the mismatch above comes only from the text given.
  EXPECT_TRUE(matchesGoldenFile("A sample golden text.\n", "golden_file/sample.txt"));
}

TEST_F(GoldenFile, AMissingFileSaysHowToWriteIt) {
  const auto result = matchesGoldenFile("text", "golden_file/not_there.txt");
  EXPECT_FALSE(result);
  EXPECT_NE(std::string(result.message()).find("is missing"), std::string::npos) << result.message();
}

}  // namespace
}  // namespace zovra::golden
