#pragma once

#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace zovra::golden {

// Checks `actual` against the file tests/fixtures/<relativePath>, byte for byte. Run the test
// with ZOVRA_UPDATE_GOLDEN=1 in the environment to write the file from `actual` instead, then
// review the change like any other.
::testing::AssertionResult matchesGoldenFile(std::string_view actual, const std::string& relativePath);

// Where two texts first part: the line and column, the lines before it and the differing line of
// each, quoted so that trailing blanks show. Empty when the texts are equal.
std::string describeDifference(std::string_view expected, std::string_view actual);

}  // namespace zovra::golden
