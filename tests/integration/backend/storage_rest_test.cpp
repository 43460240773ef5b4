/*
 * Runs Storage against a local fake of the storage service's REST calls and checks what reaches
 * the fake, what comes back to the caller, and whether the returned download address works on its
 * own. The helpers carry the tests. `download` fetches an address with plain Qt networking,
 * outside Storage. `fixedToken` turns a fixed optional token into an IdTokenProvider.
 * `storageFailure` runs a task to its end and hands back the StorageError it threw.
 */
#include <optional>
#include <string>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QCoro/QCoroNetworkReply>
#include <gtest/gtest.h>

#include "async/blocking_wait.h"
#include "backend/core/backend_error.h"
#include "backend/storage/storage.h"
#include "peers/storage_fake/storage_fake.h"

// Object storage against a fake of the storage service's REST calls on 127.0.0.1.
namespace zovra::backend {
namespace {

using async::blockingWait;

constexpr const char* kBucket = "zovra-test.appspot.com";

QCoro::Task<QByteArray> download(std::string address) {
  QNetworkAccessManager network;
  // The manager is declared first, so it is destroyed after the reply that the unique_ptr deletes
  // when the coroutine ends.
  std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(QUrl(QString::fromStdString(address)))));
  co_await qCoro(reply.get()).waitForFinished();
  co_return reply->readAll();
}

QCoro::Task<std::optional<std::string>> giveToken(std::optional<std::string> token) {
  co_return token;
}

IdTokenProvider fixedToken(std::optional<std::string> token) {
  // The token is captured by value, so every call gives a new task yielding the same token;
  // std::nullopt is what the signed-out test passes.
  return [token] { return giveToken(token); };
}

StorageError storageFailure(QCoro::Task<std::string> task) {
  try {
    blockingWait(std::move(task));
  } catch (const StorageError& error) {
    return error;
  }
  // Reached only when the task finished without throwing; the Unknown error returned after this
  // lets the caller's code check fail as well.
  ADD_FAILURE() << "the request succeeded";
  return StorageError(ErrorCode::Unknown, {}, {});
}

TEST(StorageRest, UploadsBytesAndGivesAnAddressThatDownloadsThem) {
  testing::StorageFake fake(kBucket);
  fake.requireIdToken("id-token-1");
  Storage storage({fake.baseUrl(), kBucket}, fixedToken("id-token-1"));

  // The literal holds embedded \x00 and \x01 bytes, so the length comes from sizeof minus the
  // terminator, not from strlen.
  static constexpr char kJpeg[] = "\xff\xd8\xff\xe0 jpeg bytes \x00\x01";
  const QByteArray picture(kJpeg, sizeof kJpeg - 1);
  // The path keeps a space and an ampersand so that the encoding check below has something to
  // encode; name() is its last segment.
  const auto reference = storage.ref("debug_logs/task 1&2/0.jpg");
  EXPECT_EQ(reference.name(), "0.jpg");
  const StorageMetadata stored = blockingWait(reference.putData(picture, "image/jpeg"));
  EXPECT_EQ(stored, (StorageMetadata{kBucket, "debug_logs/task 1&2/0.jpg", "image/jpeg", picture.size()}));
  ASSERT_EQ(fake.objects().count(QStringLiteral("debug_logs/task 1&2/0.jpg")), 1u);
  EXPECT_EQ(fake.objects().at(QStringLiteral("debug_logs/task 1&2/0.jpg")).data, picture);

  const std::string address = blockingWait(reference.downloadUrl());
  // rfind from position 0 equal to 0 is a prefix test: "/" becomes %2F, " " becomes %20 and "&"
  // becomes %26, while the token after "token=" is left unchecked.
  EXPECT_EQ(address.rfind(fake.baseUrl() + "/v0/b/" + kBucket + "/o/debug_logs%2Ftask%201%262%2F0.jpg?alt=media&token=", 0),
            0u)
      << address;
  // Fetched without the token provider, so the address itself must carry the access.
  EXPECT_EQ(blockingWait(download(address)), picture);
}

TEST(StorageRest, FailuresArriveAsStorageErrors) {
  testing::StorageFake fake(kBucket);
  Storage storage({fake.baseUrl(), kBucket}, {});
  EXPECT_EQ(storageFailure(storage.ref("debug_logs/none.jpg").downloadUrl()).code(), ErrorCode::NotFound);

  fake.requireIdToken("id-token-1");
  Storage signedOut({fake.baseUrl(), kBucket}, fixedToken(std::nullopt));
  // putData is wrapped in a coroutine returning a string only because storageFailure takes a
  // Task<std::string>.
  const StorageError refused = storageFailure([](StorageReference reference) -> QCoro::Task<std::string> {
    co_await reference.putData("x", "image/jpeg");
    co_return std::string();
  }(signedOut.ref("debug_logs/t/0.jpg")));
  EXPECT_EQ(refused.code(), ErrorCode::PermissionDenied);
  EXPECT_EQ(refused.message(), "Permission denied.");
  EXPECT_TRUE(fake.objects().empty());

  // An address with no fake behind it must surface as Unavailable, not as a raw network error.
  Storage nowhere({"http://127.0.0.1:1", kBucket}, {});
  EXPECT_EQ(storageFailure(nowhere.ref("a.jpg").downloadUrl()).code(), ErrorCode::Unavailable);
  // A path of only "/" is refused at once, before any request.
  EXPECT_THROW(storage.ref("/"), StorageError);
}

}  // namespace
}  // namespace zovra::backend
