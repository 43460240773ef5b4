#pragma once

#include <stdexcept>

namespace zovra::plugins {

// A sound could not be played: its bytes are not a playable file, or no output can take it.
class AudioPlaybackError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace zovra::plugins
