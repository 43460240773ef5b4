/*
 * Checks that Mp3Encoder turns a WAV recording into a compact MP3 that a decoder can read back,
 * and that it refuses input that is not a recording.
 */
#include <cmath>
#include <cstring>
#include <vector>

#include <QByteArray>
#include <QTemporaryFile>
#include <gtest/gtest.h>
#include <sndfile.h>

#include "app/services/audio_record_service.h"
#include "app/services/mp3_encoder.h"

namespace zovra::app {
namespace {

QByteArray speechLikeWav(int seconds) {
  QByteArray pcm(seconds * AudioRecordService::kSampleRate * 2, Qt::Uninitialized);
  auto* samples = reinterpret_cast<qint16*>(pcm.data());
  for (int i = 0; i < pcm.size() / 2; ++i) {
    const double t = i / double(AudioRecordService::kSampleRate);
    samples[i] = static_cast<qint16>(6000 * std::sin(2 * M_PI * 220 * t) * (0.6 + 0.4 * std::sin(2 * M_PI * 3 * t)));
  }
  return AudioRecordService::createWavHeader(pcm.size()) + pcm;
}

TEST(Mp3EncoderTest, ARecordingBecomesAnMp3OfTheSameLengthAtThirtyTwoKilobitsAtLeast) {
  const QByteArray wav = speechLikeWav(20);
  const QByteArray mp3 = Mp3Encoder::encode(wav);
  ASSERT_FALSE(mp3.isEmpty());
  // The bitrate is bytes × 8 / 20 s / 1000. For example, 80 000 bytes gives 32 kbit/s, inside the
  // 31.5 to 40 range checked below.
  EXPECT_LT(mp3.size(), wav.size() / 6);
  const double kilobitsPerSecond = mp3.size() * 8.0 / 20 / 1000;
  EXPECT_GE(kilobitsPerSecond, 31.5);
  EXPECT_LE(kilobitsPerSecond, 40);

  // It decodes again: MPEG audio, 16 kHz mono, about 20 s.
  QTemporaryFile file;
  ASSERT_TRUE(file.open());
  file.write(mp3);
  file.flush();
  SF_INFO info{};
  // libsndfile identifies the file by its content, and a null handle means it could not open or
  // recognise it.
  SNDFILE* decoded = sf_open(file.fileName().toLocal8Bit().constData(), SFM_READ, &info);
  ASSERT_NE(decoded, nullptr) << sf_strerror(nullptr);
  sf_close(decoded);
  EXPECT_EQ(info.format & SF_FORMAT_TYPEMASK, SF_FORMAT_MPEG);
  EXPECT_EQ(info.samplerate, 16000);
  EXPECT_EQ(info.channels, 1);
  EXPECT_NEAR(double(info.frames) / info.samplerate, 20.0, 0.2);
}

TEST(Mp3EncoderTest, WhatIsNoRecordingIsRefused) {
  EXPECT_THROW(Mp3Encoder::encode(QByteArray("not a wav file at all")), AudioCompressionError);
}

}  // namespace
}  // namespace zovra::app
