/*
 * Collects one recording's samples in a single buffer whose first 44 bytes are reserved zeros. The
 * finished WAV is that same buffer with the header written over those bytes.
 */
#include "app/services/retained_audio.h"

#include <stdexcept>
#include <utility>

namespace zovra::app {

RetainedAudio::RetainedAudio() : _buffer(kHeaderSize, '\0') {}

void RetainedAudio::append(const QByteArray& chunk) {
  _buffer.append(chunk);
  _byteCount += chunk.size();
}

QByteArray RetainedAudio::takeWithHeader(const QByteArray& header) {
  if (header.size() != kHeaderSize) {
    throw std::invalid_argument("A WAV header is " + std::to_string(kHeaderSize) + " bytes, not " +
                                std::to_string(header.size()));
  }
  // After 9600 bytes of samples the returned file is 9644 bytes. The store goes back to just the
  // reserved bytes and a count of 0.
  QByteArray file = std::exchange(_buffer, QByteArray(kHeaderSize, '\0'));
  _byteCount = 0;
  file.replace(0, kHeaderSize, header);
  return file;
}

}  // namespace zovra::app
