/*
 * Checks when two system libraries enter the process. At the start neither libsndfile nor
 * libarchive is loaded. libsndfile appears once the MP3 encoder runs on a WAV of silence.
 * libarchive appears once the archive extractor is constructed, even though the archive is missing
 * and the constructor throws. The first check needs the test to run before anything else in the
 * process has opened either library.
 */
#include <string>
#include <vector>

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "app/services/audio_record_service.h"
#include "app/services/mp3_encoder.h"
#include "self_update/archive_extractor.h"
#include "support/loaded_libraries.h"

// The MP3 encoder and the update unpacker open their system library when first used.
namespace zovra {
namespace {

using test_support::loadedOf;
using Names = std::vector<std::string>;

TEST(SystemLibrariesOnFirstUse, TheEncoderAndTheUnpackerEachOpenTheirOwnWhenFirstUsed) {
  // An assertion rather than an expectation: if either library were already loaded, the later
  // checks would prove nothing.
  ASSERT_EQ(loadedOf({"libsndfile", "libarchive"}), Names{});

  const QByteArray silence(app::AudioRecordService::kSampleRate * 2, '\0');
  const QByteArray mp3 = app::Mp3Encoder::encode(app::AudioRecordService::createWavHeader(silence.size()) + silence);
  EXPECT_FALSE(mp3.isEmpty());
  EXPECT_EQ(loadedOf({"libsndfile", "libarchive"}), Names{"libsndfile"});

  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  // The missing archive makes the constructor throw, yet the next check expects libarchive to be
  // loaded by then.
  EXPECT_THROW(self_update::ArchiveExtractor(folder.filePath("missing.zip").toStdString(), folder.path().toStdString()),
               self_update::ArchiveExtractionError);
  EXPECT_EQ(loadedOf({"libsndfile", "libarchive"}), (Names{"libsndfile", "libarchive"}));
}

}  // namespace
}  // namespace zovra
