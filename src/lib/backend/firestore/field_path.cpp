/*
 * Builds and checks field paths made of one or more non-empty keys, splits dotted text into keys,
 * renders the backtick-quoted wire form, and walks a path through nested value maps. Every path,
 * including those from fromDotted and child, is made by the checking constructor, so an empty key
 * always throws invalid-argument.
 */
#include "backend/firestore/field_path.h"

#include "backend/core/backend_error.h"

namespace zovra::backend {
namespace {

// True for a key of ASCII letters, digits and underscores that does not start with a digit; "a_1"
// passes, while "1a", "a-b" and "" do not.
bool isPlainIdentifier(const std::string& key) {
  if (key.empty()) return false;
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  if (!letter(key.front())) return false;
  for (char c : key) {
    if (!letter(c) && !(c >= '0' && c <= '9')) return false;
  }
  return true;
}

std::string quoted(const std::string& key) {
  std::string result = "`";
  for (char c : key) {
    // Backslashes and backticks are escaped so the closing backtick stays unambiguous: a`b becomes
    // `a\`b`.
    if (c == '`' || c == '\\') result += '\\';
    result += c;
  }
  return result + "`";
}

}  // namespace

FieldPath::FieldPath(std::vector<std::string> segments) : _segments(std::move(segments)) {
  if (_segments.empty()) throw FirestoreError(ErrorCode::InvalidArgument, "A field path needs at least one key");
  for (const auto& segment : _segments) {
    if (segment.empty()) throw FirestoreError(ErrorCode::InvalidArgument, "A field path has an empty key");
  }
}

FieldPath FieldPath::fromDotted(const std::string& dotted) {
  std::vector<std::string> segments;
  std::string::size_type start = 0;
  while (true) {
    // Every dot ends a key, so "a..b" yields "a", "", "b", and "" alone yields one empty key; both
    // then throw below.
    const auto dot = dotted.find('.', start);
    segments.push_back(dotted.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  for (const auto& segment : segments) {
    if (segment.empty()) {
      throw FirestoreError(ErrorCode::InvalidArgument, "The field path \"" + dotted + "\" has an empty key");
    }
  }
  return FieldPath(std::move(segments));
}

FieldPath FieldPath::child(const std::string& key) const {
  auto segments = _segments;
  segments.push_back(key);
  return FieldPath(std::move(segments));
}

std::string FieldPath::canonical() const {
  std::string result;
  for (const auto& segment : _segments) {
    if (!result.empty()) result += '.';
    // For the keys "a", "2025-12-31" and "b.c" this gives a.`2025-12-31`.`b.c`.
    result += isPlainIdentifier(segment) ? segment : quoted(segment);
  }
  return result;
}

const Value* FieldPath::lookup(const ValueMap& fields) const {
  const ValueMap* map = &fields;
  const Value* found = nullptr;
  for (const auto& segment : _segments) {
    if (!map) return nullptr;
    auto entry = map->find(segment);
    if (entry == map->end()) return nullptr;
    // Only the steps before the last must be maps: for fields {a: {b: 1}}, the path a.b gives the
    // 1, while a.b.c gives null because 1 yields no map to search.
    found = &entry->second;
    map = found->getIf<ValueMap>();
  }
  return found;
}

}  // namespace zovra::backend
