#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <optional>

#include <QByteArray>
#include <QtEndian>

// Known audio for the recorder and player tests.
namespace zovra::test_support {

// Native-endian signed 16-bit mono samples of a sine.
inline QByteArray sinePcm(double frequency, double seconds, int amplitude, int sampleRate = 16000) {
  const auto count = static_cast<qsizetype>(seconds * sampleRate);
  QByteArray pcm(count * 2, Qt::Uninitialized);
  for (qsizetype i = 0; i < count; ++i) {
    const auto sample = static_cast<std::int16_t>(
        std::lround(amplitude * std::sin(2 * std::numbers::pi * frequency * static_cast<double>(i) / sampleRate)));
    std::memcpy(pcm.data() + i * 2, &sample, sizeof sample);
  }
  return pcm;
}

// Loud audio that numbers itself, so that a recording of it shows any gap or reordering: each
// pair of samples holds its own index (the low 13 bits, then the next 13), at least 4096 from
// zero. `first` is the index of the first pair, so that one numbering can be fed in parts.
inline QByteArray numberedPcm(qsizetype first, qsizetype pairs) {
  QByteArray pcm(pairs * 4, Qt::Uninitialized);
  for (qsizetype pair = 0; pair < pairs; ++pair) {
    const qsizetype index = first + pair;
    const std::int16_t samples[2] = {static_cast<std::int16_t>(4096 + (index & 0x1fff)),
                                     static_cast<std::int16_t>(-4096 - ((index >> 13) & 0x1fff))};
    std::memcpy(pcm.data() + pair * 4, samples, sizeof samples);
  }
  return pcm;
}

inline QByteArray silencePcm(double seconds, int sampleRate = 16000) {
  return QByteArray(static_cast<qsizetype>(seconds * sampleRate) * 2, '\0');
}

struct WavLayout {
  quint16 formatTag = 1;
  quint16 channels = 1;
  quint32 sampleRate = 16000;
  quint16 bitsPerSample = 16;
};

inline void appendLe16(QByteArray& out, quint16 value) {
  char bytes[2];
  qToLittleEndian(value, bytes);
  out.append(bytes, 2);
}

inline void appendLe32(QByteArray& out, quint32 value) {
  char bytes[4];
  qToLittleEndian(value, bytes);
  out.append(bytes, 4);
}

// A canonical 44-byte-header WAV file around `samples`; `dataLength` overrides the length
// written in the data block.
inline QByteArray wavFile(const QByteArray& samples, WavLayout layout = {}, std::optional<quint32> dataLength = {}) {
  const quint32 length = dataLength.value_or(static_cast<quint32>(samples.size()));
  const quint16 frame = layout.channels * layout.bitsPerSample / 8;
  QByteArray out("RIFF");
  appendLe32(out, length + 36);
  out.append("WAVEfmt ");
  appendLe32(out, 16);
  appendLe16(out, layout.formatTag);
  appendLe16(out, layout.channels);
  appendLe32(out, layout.sampleRate);
  appendLe32(out, layout.sampleRate * frame);
  appendLe16(out, frame);
  appendLe16(out, layout.bitsPerSample);
  out.append("data");
  appendLe32(out, length);
  out.append(samples);
  return out;
}

}  // namespace zovra::test_support
