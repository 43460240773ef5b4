#pragma once

#include <string>
#include <vector>

#include "backend/value.h"

namespace zovra::backend {

// The path of a field inside a document: the keys from the top-level map down.
class FieldPath {
 public:
  explicit FieldPath(std::vector<std::string> segments);

  // "a.b.c" as three keys; throws FirestoreError (invalid-argument) for an empty key.
  static FieldPath fromDotted(const std::string& dotted);

  const std::vector<std::string>& segments() const { return _segments; }
  FieldPath child(const std::string& key) const;

  // The wire form: keys joined by '.', each key that is not a plain identifier quoted in
  // backticks (so "2025-12-31" and "a.b" stay one key each).
  std::string canonical() const;

  // The value at this path inside `fields`, or null when any step is missing or not a map.
  const Value* lookup(const ValueMap& fields) const;

  bool operator==(const FieldPath&) const = default;

 private:
  std::vector<std::string> _segments;
};

}  // namespace zovra::backend
