/*
 * Splits patterns and paths into slash-separated segments and compares them pairwise: literals
 * must be equal, and ':name' captures the decoded segment.
 */
#include "routing/route_pattern.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace zovra::routing {
namespace {

// A leading slash is dropped and every slash ends a segment: "/a/b" gives ["a","b"], "/" gives
// [""] and "/a/" gives ["a",""], so "/a/" does not match "/a".
std::vector<std::string> segmentsOf(const std::string& path) {
  std::vector<std::string> segments;
  std::string rest = path.starts_with('/') ? path.substr(1) : path;
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = rest.find('/', start);
    segments.push_back(rest.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return segments;
}

std::string decoded(const std::string& segment) {
  return QUrl::fromPercentEncoding(QByteArray::fromStdString(segment)).toStdString();
}

}  // namespace

RoutePattern::RoutePattern(std::string pattern) : _text(std::move(pattern)), _segments(segmentsOf(_text)) {}

std::optional<Parameters> RoutePattern::match(const std::string& path) const {
  // A path without a leading slash never matches.
  if (!path.starts_with('/')) return std::nullopt;
  const auto segments = segmentsOf(path);
  // The counts must be equal; a ':' segment never spans more than one path segment.
  if (segments.size() != _segments.size()) return std::nullopt;
  Parameters parameters;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const std::string& expected = _segments[i];
    if (expected.starts_with(':')) {
      // If a name appears twice in the pattern, the later segment's value is kept.
      parameters[expected.substr(1)] = decoded(segments[i]);
    } else if (expected != segments[i]) {
      return std::nullopt;
    }
  }
  return parameters;
}

}  // namespace zovra::routing
