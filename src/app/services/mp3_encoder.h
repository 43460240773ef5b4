#pragma once

#include <stdexcept>
#include <string>

#include <QByteArray>

namespace zovra::app {

class AudioCompressionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Compresses a recording for the model when the WAV would make its request too large: a
// 16 kHz mono recording becomes MPEG Layer III at a constant 32 kbit/s (LAME through
// libsndfile), an eighth of the WAV's size, which still carries speech well.
class Mp3Encoder {
 public:
  static constexpr int kBitRate = 32000;

  // The WAV file `wav` as an MP3 file of the same rate and channels. Pure and thread-safe, so it
  // can run off the loop; throws AudioCompressionError when the WAV cannot be read or the
  // encoder refuses it.
  static QByteArray encode(const QByteArray& wav);
};

}  // namespace zovra::app
