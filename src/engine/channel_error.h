#pragma once

#include <stdexcept>
#include <string>

namespace zovra::ui {

// A plugin call that could not be made: nothing answers under that name, or the answer
// is not of the expected kind.
class ChannelError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace zovra::ui
