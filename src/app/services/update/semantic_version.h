#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zovra::app {

// A semantic version (major.minor.patch, an optional pre-release after "-", optional build
// metadata after "+"), ordered by semantic-version precedence: build metadata takes no part
// in it, so "1.2.3+7" and "1.2.3+8" are equal.
class SemanticVersion {
 public:
  // None when `text` is not a semantic version exactly (no blanks, no "v", no leading zeros).
  static std::optional<SemanticVersion> parse(std::string_view text);

  std::strong_ordering operator<=>(const SemanticVersion& other) const;
  bool operator==(const SemanticVersion& other) const { return (*this <=> other) == 0; }

  const std::string& text() const { return _text; }

 private:
  SemanticVersion() = default;

  std::string _text;
  // Numbers are kept as their digits, so that any length compares correctly.
  std::string _major;
  std::string _minor;
  std::string _patch;
  std::vector<std::string> _preRelease;
};

// Whether the update feed names a strictly newer version than this copy's. A version that is
// absent or not a semantic version requires nothing; a line says which one could not be read.
bool isUpdateRequired(const std::optional<std::string>& feedVersion, const std::string& ownVersion);

}  // namespace zovra::app
