/*
 * Checks that createWavHeader writes the same 44-byte header as the reference file from
 * test_support::wavFile for several data lengths, including lengths beyond 32 bits, and that
 * RetainedAudio hands its bytes over behind such a header and is left empty.
 */
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "app/services/audio_record_service.h"
#include "app/services/retained_audio.h"
#include "support/audio_samples.h"

namespace zovra::app {
namespace {

TEST(WavFile, HeaderDescribesSixteenKilohertzMonoSixteenBitWithLengthsModuloTwoToThe32) {
  struct Row {
    std::int64_t dataLength;
    quint32 written;
  };
  // 0xFFFFFFFF is the largest length a 32-bit field holds, and (1 << 32) + 5 is written as 5, so
  // lengths wrap modulo 2^32 rather than being clamped.
  const std::vector<Row> rows{{0, 0}, {32000, 32000}, {0xFFFFFFFFLL, 0xFFFFFFFFu}, {(1LL << 32) + 5, 5}};
  for (const auto& row : rows) {
    const QByteArray header = AudioRecordService::createWavHeader(row.dataLength);
    EXPECT_TRUE(header == test_support::wavFile(QByteArray(), {}, row.written)) << row.dataLength;
  }
  const QByteArray header = AudioRecordService::createWavHeader(32000);
  // Offset 4 holds the RIFF size, the data length plus the 36 header bytes that follow the size
  // field: 32000 + 36 = 32036.
  EXPECT_EQ(qFromLittleEndian<quint32>(header.constData() + 4), 32036u);
  // Offset 40 holds the data chunk size, which is the data length itself.
  EXPECT_EQ(qFromLittleEndian<quint32>(header.constData() + 40), 32000u);
}

TEST(WavFile, RetainedAudioBecomesTheFileAndStartsOverEmpty) {
  RetainedAudio retained;
  const QByteArray first = test_support::sinePcm(440, 0.5, 9000);
  const QByteArray second = test_support::sinePcm(880, 0.5, 9000);
  retained.append(first);
  retained.append(second);
  ASSERT_EQ(retained.byteCount(), 32000);
  const QByteArray file = retained.takeWithHeader(AudioRecordService::createWavHeader(retained.byteCount()));
  // 32000 data bytes plus the 44-byte header.
  EXPECT_EQ(file.size(), 32044);
  EXPECT_TRUE(file == test_support::wavFile(first + second));
  EXPECT_EQ(retained.byteCount(), 0);
  // After the take the store is empty, and a second take, given a header of only four bytes,
  // throws.
  EXPECT_THROW(retained.takeWithHeader("RIFF"), std::invalid_argument);
}

}  // namespace
}  // namespace zovra::app
