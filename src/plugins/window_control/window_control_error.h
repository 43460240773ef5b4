#pragma once

#include <stdexcept>

namespace zovra::plugins {

// A window operation that could not be carried out, such as one made after the window was destroyed.
class WindowControlError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace zovra::plugins
