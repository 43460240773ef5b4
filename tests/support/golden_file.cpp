/*
 * Compares text with a stored fixture and explains any mismatch. matchesGoldenFile reads the file
 * under ZOVRA_FIXTURES_DIR, or overwrites it when ZOVRA_UPDATE_GOLDEN is "1", and passes both
 * texts to describeDifference. That finds the first differing line and column and prints up to
 * kContextLines equal lines before it. Every printed line goes through shown, so control
 * characters and trailing blanks are visible.
 */
#include "support/golden_file.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "support/text_lines.h"

namespace zovra::golden {

namespace {

// The equal lines printed before the first differing one.
constexpr int kContextLines = 2;

// A line between quotes, with tabs and other control characters spelled out.
std::string shown(std::string_view line) {
  std::string out = "\"";
  for (const char c : line) {
    if (c == '\t') {
      out += "\\t";
    } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned char>(c));
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string lineOrEnd(const std::vector<std::string>& lines, std::size_t index) {
  // When one text runs out of lines first, its side reads "<end of text>".
  return index < lines.size() ? shown(lines[index]) : std::string("<end of text>");
}

std::string counted(std::size_t count, const char* noun) {
  // e.g. 1 gives "1 byte", 0 gives "0 bytes".
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

std::string fixturePath(const std::string& relativePath) {
  return std::string(ZOVRA_FIXTURES_DIR) + "/" + relativePath;
}

}  // namespace

std::string describeDifference(std::string_view expected, std::string_view actual) {
  if (expected == actual) return {};
  const auto expectedLines = test_support::textLines(expected);
  const auto actualLines = test_support::textLines(actual);
  std::size_t line = 0;
  while (line < expectedLines.size() && line < actualLines.size() && expectedLines[line] == actualLines[line]) ++line;

  std::size_t column = 0;
  // When one text has no line here, the column stays 0 and is reported as column 1.
  if (line < expectedLines.size() && line < actualLines.size()) {
    const auto& want = expectedLines[line];
    const auto& got = actualLines[line];
    while (column < want.size() && column < got.size() && want[column] == got[column]) ++column;
  }

  std::ostringstream out;
  out << "first difference at line " << line + 1 << ", column " << column + 1 << ":\n";
  const std::size_t first = line > kContextLines ? line - kContextLines : 0;
  for (std::size_t context = first; context < line; ++context)
    out << "    " << context + 1 << "  " << shown(expectedLines[context]) << "\n";
  out << "  - " << line + 1 << "  " << lineOrEnd(expectedLines, line) << "   (expected)\n";
  out << "  + " << line + 1 << "  " << lineOrEnd(actualLines, line) << "   (actual)\n";
  // The totals show whether text was added or cut beyond the first difference.
  out << "expected " << counted(expected.size(), "byte") << " in " << counted(expectedLines.size(), "line") << ", got "
      << counted(actual.size(), "byte") << " in " << counted(actualLines.size(), "line");
  return out.str();
}

::testing::AssertionResult matchesGoldenFile(std::string_view actual, const std::string& relativePath) {
  const auto path = fixturePath(relativePath);
  const char* update = std::getenv("ZOVRA_UPDATE_GOLDEN");
  // Only the exact value "1" writes; any other value compares.
  if (update != nullptr && std::string_view(update) == "1") {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << actual;
    // In update mode the assertion passes once the write succeeds, so nothing is compared.
    if (!file) return ::testing::AssertionFailure() << "cannot write the golden file " << path;
    return ::testing::AssertionSuccess() << "wrote the golden file " << path;
  }

  // Binary mode keeps line endings byte for byte, as the comparison needs.
  std::ifstream file(path, std::ios::binary);
  if (!file)
    return ::testing::AssertionFailure() << "the golden file " << path
                                         << " is missing; run the test with ZOVRA_UPDATE_GOLDEN=1 to write it";
  std::ostringstream stored;
  stored << file.rdbuf();
  const auto difference = describeDifference(stored.str(), actual);
  if (difference.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the text differs from the golden file " << path << "\n"
                                       << difference
                                       << "\nrun the test with ZOVRA_UPDATE_GOLDEN=1 to accept the new text";
}

}  // namespace zovra::golden
