#pragma once

#include <stdexcept>

namespace zovra::plugins {

// The microphone could not be used: it is missing, cannot be opened, cannot record in the
// requested format, or stopped delivering audio.
class AudioCaptureError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace zovra::plugins
