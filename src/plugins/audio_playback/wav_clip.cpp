/*
 * Turns the bytes of a RIFF/WAVE file into a Qt audio format and its sample bytes. parse checks
 * the 12-byte header, then walks the chunks from offset 12, clamping each declared length to the
 * bytes present, until it reaches a data chunk. readFormat and sampleFormat map the fmt chunk to a
 * QAudioFormat and throw AudioPlaybackError for layouts that cannot be played.
 */
#include "plugins/audio_playback/wav_clip.h"

#include <algorithm>
#include <optional>
#include <string>

#include <QtEndian>

#include "plugins/audio_playback/audio_playback_error.h"

namespace zovra::plugins {
namespace {

constexpr quint16 kIntegerPcm = 1;
constexpr quint16 kFloatPcm = 3;
constexpr quint16 kExtensible = 0xFFFE;

// Little-endian reads at a byte offset; each caller checks the size before it reads.
quint16 u16(QByteArrayView bytes, qsizetype at) { return qFromLittleEndian<quint16>(bytes.data() + at); }
quint32 u32(QByteArrayView bytes, qsizetype at) { return qFromLittleEndian<quint32>(bytes.data() + at); }

// Only these four pairs are accepted, so 24-bit integer audio, for example, throws.
QAudioFormat::SampleFormat sampleFormat(quint16 encoding, quint16 bits) {
  if (encoding == kIntegerPcm && bits == 8) return QAudioFormat::UInt8;
  if (encoding == kIntegerPcm && bits == 16) return QAudioFormat::Int16;
  if (encoding == kIntegerPcm && bits == 32) return QAudioFormat::Int32;
  if (encoding == kFloatPcm && bits == 32) return QAudioFormat::Float;
  throw AudioPlaybackError("The WAV audio is encoded as format " + std::to_string(encoding) + " with " +
                           std::to_string(bits) + " bits per sample, which cannot be played.");
}

QAudioFormat readFormat(QByteArrayView body) {
  if (body.size() < 16) throw AudioPlaybackError("The WAV audio has a format block that is too short.");
  // Offsets follow the fmt layout: encoding at 0, channels at 2, rate at 4, bits per sample at 14.
  quint16 encoding = u16(body, 0);
  // The extensible form names the real encoding in the first two bytes of its sub-format.
  if (encoding == kExtensible && body.size() >= 26) encoding = u16(body, 24);
  const quint16 channels = u16(body, 2);
  const quint32 rate = u32(body, 4);
  const quint16 bits = u16(body, 14);
  if (channels == 0 || rate == 0 || rate > 768000) {
    throw AudioPlaybackError("The WAV audio claims " + std::to_string(channels) + " channels at " +
                             std::to_string(rate) + " Hz, which cannot be played.");
  }
  QAudioFormat format;
  format.setSampleFormat(sampleFormat(encoding, bits));
  format.setChannelCount(channels);
  format.setSampleRate(static_cast<int>(rate));
  return format;
}

}  // namespace

WavClip WavClip::parse(const QByteArray& file) {
  const QByteArrayView bytes(file);
  if (bytes.size() < 12 || bytes.first(4) != "RIFF" || bytes.sliced(8, 4) != "WAVE") {
    throw AudioPlaybackError("The audio is not a WAV file.");
  }
  std::optional<QAudioFormat> format;
  std::optional<QByteArrayView> data;
  qsizetype at = 12;
  // The walk stops at the first data chunk, so a fmt chunk placed after the samples is never read.
  while (at + 8 <= bytes.size() && !data) {
    const QByteArrayView id = bytes.sliced(at, 4);
    const qsizetype present = bytes.size() - at - 8;
    // Example: a chunk claiming 1000 bytes with 600 left after its header yields 600, so a
    // truncated file still plays what it has.
    const qsizetype length = std::min<qsizetype>(u32(bytes, at + 4), present);
    const QByteArrayView body = bytes.sliced(at + 8, length);
    if (id == "fmt ") format = readFormat(body);
    if (id == "data") data = body;
    // Example: a 9-byte chunk at offset 12 moves the walk to 12 + 8 + 9 + 1 = 30.
    at += 8 + length + (length % 2);  // chunks are padded to an even length
  }
  if (!format) throw AudioPlaybackError("The WAV audio has no format block before its samples.");
  if (!data) throw AudioPlaybackError("The WAV audio has no samples.");
  const qsizetype frame = format->bytesPerFrame();
  // Example: 10 data bytes of stereo 16-bit audio, 4 bytes a frame, keep 8.
  return WavClip{*format, data->first(data->size() - data->size() % frame).toByteArray()};
}

}  // namespace zovra::plugins
