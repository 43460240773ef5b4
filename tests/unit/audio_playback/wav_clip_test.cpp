/*
 * Checks WavClip::parse on files built by test_support::wavFile. It reads sample format, channel
 * count and rate from the format block and returns the data bytes untouched. For input it cannot
 * play, it throws AudioPlaybackError with a message naming the cause. As the messages show,
 * WavLayout's fields are format tag, channels, rate and bits per sample.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plugins/audio_playback/audio_playback_error.h"
#include "plugins/audio_playback/wav_clip.h"
#include "support/audio_samples.h"

namespace zovra::plugins {
namespace {

using test_support::WavLayout;
using test_support::wavFile;

// 50 ms of a 440 Hz tone at amplitude 9000; the same bytes go into every layout, so each case
// expects exactly them back.
const QByteArray kSamples = test_support::sinePcm(440, 0.05, 9000);

TEST(WavClip, ReadsTheFormatAndSamples) {
  struct Case {
    const char* name;
    QByteArray file;
    QAudioFormat::SampleFormat sampleFormat;
    int channels;
    int rate;
    QByteArray samples;
  };
  QByteArray withListBlock = wavFile(kSamples);
  // Offset 36 follows the 12-byte RIFF header and the 24-byte format block, so the extra block
  // sits between the format and the samples.
  withListBlock.insert(36, QByteArray("LIST\x03\0\0\0abc\0", 12));  // odd length, padded
  // Format tag 1 is integer PCM and 3 is IEEE float, and 8-bit WAV samples are unsigned, hence
  // UInt8; a declared length far past the file yields only what the file holds, and the odd byte
  // "x" is dropped because a mono 16-bit frame is 2 bytes.
  const std::vector<Case> cases{
      {"the recorder's own", wavFile(kSamples), QAudioFormat::Int16, 1, 16000, kSamples},
      {"stereo 44.1 kHz", wavFile(kSamples, WavLayout{1, 2, 44100, 16}), QAudioFormat::Int16, 2, 44100, kSamples},
      {"8-bit", wavFile(kSamples, WavLayout{1, 1, 8000, 8}), QAudioFormat::UInt8, 1, 8000, kSamples},
      {"float", wavFile(kSamples, WavLayout{3, 1, 48000, 32}), QAudioFormat::Float, 1, 48000, kSamples},
      {"extra block before the samples", withListBlock, QAudioFormat::Int16, 1, 16000, kSamples},
      {"length past the end is cut", wavFile(kSamples, {}, 0xFFFFFFFF), QAudioFormat::Int16, 1, 16000, kSamples},
      {"half frame dropped", wavFile(kSamples + "x"), QAudioFormat::Int16, 1, 16000, kSamples},
      {"no samples", wavFile(QByteArray()), QAudioFormat::Int16, 1, 16000, QByteArray()},
  };
  for (const auto& c : cases) {
    const WavClip clip = WavClip::parse(c.file);
    EXPECT_EQ(clip.format.sampleFormat(), c.sampleFormat) << c.name;
    EXPECT_EQ(clip.format.channelCount(), c.channels) << c.name;
    EXPECT_EQ(clip.format.sampleRate(), c.rate) << c.name;
    EXPECT_EQ(clip.samples, c.samples) << c.name;
  }
}

TEST(WavClip, RefusesWhatItCannotPlayAndSaysWhy) {
  struct Case {
    const char* name;
    QByteArray file;
    std::string message;
  };
  QByteArray dataFirst = wavFile(kSamples);
  // Removing the 24 bytes at offset 12 takes out the format block, so the data block comes first.
  dataFirst.remove(12, 24);
  // 24 bits is refused under format 1 although 8 and 16 bits are played; the first 36 bytes hold
  // the RIFF header and format block but no data block.
  const std::vector<Case> cases{
      {"empty", QByteArray(), "The audio is not a WAV file."},
      {"another container", QByteArray("OggS") + wavFile(kSamples).mid(4), "The audio is not a WAV file."},
      {"compressed", wavFile(kSamples, WavLayout{85, 1, 16000, 0}),
       "The WAV audio is encoded as format 85 with 0 bits per sample, which cannot be played."},
      {"24-bit", wavFile(kSamples, WavLayout{1, 1, 16000, 24}),
       "The WAV audio is encoded as format 1 with 24 bits per sample, which cannot be played."},
      {"no channels", wavFile(kSamples, WavLayout{1, 0, 16000, 16}),
       "The WAV audio claims 0 channels at 16000 Hz, which cannot be played."},
      {"samples before the format", dataFirst, "The WAV audio has no format block before its samples."},
      {"header only", wavFile(kSamples).first(36), "The WAV audio has no samples."},
  };
  for (const auto& c : cases) {
    try {
      WavClip::parse(c.file);
      // Reached only when parse returns; an exception of another type escapes and fails the test.
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const AudioPlaybackError& error) {
      EXPECT_EQ(error.what(), c.message) << c.name;
    }
  }
}

}  // namespace
}  // namespace zovra::plugins
