#pragma once

#include <stdexcept>
#include <string>

namespace zovra::state {

// Misuse of the state container: a circular dependency, a provider used after it was
// disposed, a value read while it holds none.
class StateError : public std::logic_error {
 public:
  explicit StateError(const std::string& message) : std::logic_error(message) {}
};

// A provider whose computation exists only to be replaced, used without its replacement.
class UnimplementedError : public std::logic_error {
 public:
  explicit UnimplementedError(const std::string& message) : std::logic_error(message) {}
};

}  // namespace zovra::state
