/*
 * Checks that four features (the MP3 encoder, the update unpacker, the update's signature check
 * and the document database) load their shared libraries only when first used, not at program
 * start. Each feature is used once in turn, and after each use the set of loaded libraries must
 * grow by exactly that feature's names, in the same order as the list. The test relies on no
 * earlier code in the same process having loaded any of these libraries.
 */
#include <functional>
#include <string>
#include <vector>

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "app/services/audio_record_service.h"
#include "app/services/mp3_encoder.h"
#include "async/subscription.h"
#include "backend/firestore/firestore.h"
#include "self_update/archive_extractor.h"
#include "self_update/package_signature.h"
#include "support/loaded_libraries.h"

// The MP3 encoder, the update unpacker, the update's signature check and the document
// database's wire protocol each open their library when first used.
namespace zovra {
namespace {

using test_support::loadedOf;
using Names = std::vector<std::string>;

TEST(SystemLibrariesOnFirstUse, EachFeatureOpensItsOwnWhenFirstUsed) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  // Built before the first check, so constructing the client with an unreachable address must not
  // load gRPC; only subscribing does.
  const backend::Firestore database({"demo-zovra", "127.0.0.1:1", false}, {});
  async::Subscription listening;
  struct Feature {
    const char* name;
    std::function<void()> use;
    Names opens;
  };
  const std::vector<Feature> features{
      {"the MP3 encoder",
       [] {
         // A WAV header plus zero bytes sized from the sample rate; the encoder must return some
         // output for it.
         const QByteArray silence(app::AudioRecordService::kSampleRate * 2, '\0');
         EXPECT_FALSE(app::Mp3Encoder::encode(app::AudioRecordService::createWavHeader(silence.size()) + silence).isEmpty());
       },
       {"libsndfile"}},
      {"the update unpacker",
       [&] {
         // The archive is missing, so this throws, but opening it must load libarchive first.
         EXPECT_THROW(self_update::ArchiveExtractor(folder.filePath("missing.zip").toStdString(), folder.path().toStdString()),
                      self_update::ArchiveExtractionError);
       },
       {"libarchive"}},
      {"the update's signature check",
       [&] {
         // Bad inputs that still have to reach the crypto library before failing.
         EXPECT_THROW(self_update::verifyPackageSignature(folder.filePath("missing.zip"), "AAAA", "not a key"),
                      self_update::PackageSignatureError);
       },
       {"libcrypto."}},
      {"the document database",
       [&] { listening = database.document("patients/a").snapshots().subscribe([](const backend::DocumentSnapshot&) {}); },
       {"libbackend_kit_grpc", "libgrpc", "libprotobuf"}},
  };
  // Every name any feature may open, so each check also proves that later features have not loaded
  // theirs yet.
  Names all;
  for (const Feature& feature : features) all.insert(all.end(), feature.opens.begin(), feature.opens.end());
  // Nothing may be loaded before any feature is used.
  ASSERT_EQ(loadedOf(all), Names{});

  Names expected;
  for (const Feature& feature : features) {
    SCOPED_TRACE(feature.name);
    feature.use();
    expected.insert(expected.end(), feature.opens.begin(), feature.opens.end());
    // The expected list only grows, so libraries loaded by earlier features must stay loaded.
    EXPECT_EQ(loadedOf(all), expected);
  }
  // The subscription was kept alive until here so the stream is cancelled before the database
  // client goes away.
  listening.cancel();
}

}  // namespace
}  // namespace zovra
