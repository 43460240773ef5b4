#pragma once

#include <cstdint>

#include <QByteArray>

namespace zovra::app {

// The audio one recording keeps. The samples are stored behind room for the WAV header, so
// that even a long recording becomes a file without a second copy of its samples.
class RetainedAudio {
 public:
  static constexpr qsizetype kHeaderSize = 44;

  RetainedAudio();

  void append(const QByteArray& chunk);
  std::int64_t byteCount() const { return _byteCount; }

  // The samples with `header` (kHeaderSize bytes) in front of them; leaves this empty.
  QByteArray takeWithHeader(const QByteArray& header);

 private:
  QByteArray _buffer;
  std::int64_t _byteCount = 0;
};

}  // namespace zovra::app
