/*
 * Parses version texts by semantic-version rules and orders them by precedence, so the update
 * check can tell whether the feed names a newer version. parse cuts build metadata after the first
 * "+", then a pre-release after the first "-" of what is left, and needs exactly three numeric
 * core parts; the helpers split on dots and test identifier characters. Numbers stay as digit
 * strings and compare by length, then by text, so a number of any length compares correctly.
 * isUpdateRequired parses both texts and treats any it cannot read as no update.
 */
#include "app/services/update/semantic_version.h"

#include <algorithm>

#include "console/console.h"

namespace zovra::app {
namespace {

// False for an empty text, so an empty identifier is never taken for a number.
bool isDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool isIdentifierCharacter(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// A numeric identifier: "0", or digits without a leading zero.
bool isNumber(std::string_view text) { return isDigits(text) && (text.size() == 1 || text.front() != '0'); }

// Empty parts are kept: "1..2" gives "1", "", "2", and "" gives one empty part, which every caller
// then refuses.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

// Dot-separated identifiers, none empty; pre-release numbers may not have leading zeros.
bool areIdentifiers(std::string_view text, bool preRelease) {
  for (std::string_view part : split(text, '.')) {
    if (part.empty() || !std::all_of(part.begin(), part.end(), isIdentifierCharacter)) return false;
    // Only pre-release numbers are checked for leading zeros; build metadata such as "007" passes.
    if (preRelease && isDigits(part) && !isNumber(part)) return false;
  }
  return true;
}

// Both sides are digit strings without leading zeros, so the longer one is larger: "10" against
// "9" is decided by size, 2 against 1. Equal sizes compare as text, which for digits is numeric
// order.
std::strong_ordering compareNumbers(const std::string& left, const std::string& right) {
  if (left.size() != right.size()) return left.size() <=> right.size();
  return left.compare(right) <=> 0;
}

// Numeric identifiers rank below alphanumeric ones; alphanumeric ones compare in ASCII order.
std::strong_ordering compareIdentifiers(const std::string& left, const std::string& right) {
  const bool leftNumber = isDigits(left);
  const bool rightNumber = isDigits(right);
  if (leftNumber && rightNumber) return compareNumbers(left, right);
  // A number against a word, e.g. "1" against "alpha", gives less.
  if (leftNumber != rightNumber) return leftNumber ? std::strong_ordering::less : std::strong_ordering::greater;
  return left.compare(right) <=> 0;
}

}  // namespace

std::optional<SemanticVersion> SemanticVersion::parse(std::string_view text) {
  std::string_view rest = text;
  std::string_view build;
  // Build metadata is cut first, so a "-" inside it, as in "1.2.3+a-b", is not taken for a
  // pre-release.
  if (const std::size_t plus = rest.find('+'); plus != std::string_view::npos) {
    build = rest.substr(plus + 1);
    rest = rest.substr(0, plus);
    if (!areIdentifiers(build, false)) return std::nullopt;
  }
  std::string_view preRelease;
  bool hasPreRelease = false;
  // The first "-" of what remains starts the pre-release, so "1.2.3-rc-1" has the single
  // identifier "rc-1".
  if (const std::size_t minus = rest.find('-'); minus != std::string_view::npos) {
    preRelease = rest.substr(minus + 1);
    rest = rest.substr(0, minus);
    hasPreRelease = true;
    if (!areIdentifiers(preRelease, true)) return std::nullopt;
  }
  const auto core = split(rest, '.');
  // Exactly three parts, each "0" or digits without a leading zero: "1.02.3" and "1.2" are
  // refused.
  if (core.size() != 3 || !std::all_of(core.begin(), core.end(), isNumber)) return std::nullopt;

  SemanticVersion version;
  // _text keeps the whole input, build metadata included, though it takes no part in comparing.
  version._text = std::string(text);
  version._major = std::string(core[0]);
  version._minor = std::string(core[1]);
  version._patch = std::string(core[2]);
  if (hasPreRelease) {
    for (std::string_view part : split(preRelease, '.')) version._preRelease.emplace_back(part);
  }
  return version;
}

std::strong_ordering SemanticVersion::operator<=>(const SemanticVersion& other) const {
  for (auto [mine, theirs] : {std::pair{&_major, &other._major}, {&_minor, &other._minor}, {&_patch, &other._patch}}) {
    if (const auto order = compareNumbers(*mine, *theirs); order != 0) return order;
  }
  // A pre-release ranks below its release.
  if (_preRelease.empty() != other._preRelease.empty()) {
    return _preRelease.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  }
  // Identifiers compare one by one; when one list is a prefix of the other the shorter ranks
  // lower, so "1.0.0-alpha" is below "1.0.0-alpha.1".
  return std::lexicographical_compare_three_way(_preRelease.begin(), _preRelease.end(), other._preRelease.begin(),
                                                other._preRelease.end(), compareIdentifiers);
}

bool isUpdateRequired(const std::optional<std::string>& feedVersion, const std::string& ownVersion) {
  // No version in the feed gives false without printing a line.
  if (!feedVersion) return false;
  const auto latest = SemanticVersion::parse(*feedVersion);
  if (!latest) {
    console::printLine("Update check: the update feed's version \"" + *feedVersion +
                       "\" is not a semantic version; no update is required");
    return false;
  }
  const auto current = SemanticVersion::parse(ownVersion);
  if (!current) {
    console::printLine("Update check: this copy's version \"" + ownVersion +
                       "\" is not a semantic version; no update is required");
    return false;
  }
  // Strictly greater: an equal version, or one that differs only in build metadata, requires no
  // update.
  return *latest > *current;
}

}  // namespace zovra::app
