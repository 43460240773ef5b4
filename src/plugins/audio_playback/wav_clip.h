#pragma once

#include <QAudioFormat>
#include <QByteArray>

namespace zovra::plugins {

// The samples of a WAV file and the format to play them in.
struct WavClip {
  QAudioFormat format;
  QByteArray samples;  // whole frames only

  // Reads integer PCM of 8, 16 or 32 bits and 32-bit float. A data length that runs past the
  // end (as from a writer that never went back to fix it) is cut to the bytes present.
  // Throws AudioPlaybackError for anything else.
  static WavClip parse(const QByteArray& file);
};

}  // namespace zovra::plugins
