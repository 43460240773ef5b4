#pragma once

#include <string>

namespace zovra::plugins {

// One microphone as the recorder knows it: `id` selects it for recording and is what the
// user's choice is remembered by; `label` is what the user reads.
struct InputDevice {
  std::string id;
  std::string label;

  bool operator==(const InputDevice&) const = default;
};

}  // namespace zovra::plugins
