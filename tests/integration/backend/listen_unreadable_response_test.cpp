#include <chrono>
#include <exception>
#include <string>
#include <vector>

#include <QTest>
#include <gtest/gtest.h>

#include "async/subscription.h"
#include "backend/firestore/firestore.h"
#include "peers/firestore_listen/firestore_listen_fake.h"

// A live listener whose stream brings a response that cannot be read (bytes that are no
// ListenResponse: a server that garbled its framing, here a string that is no UTF-8). gRPC
// fails that read but keeps the stream open, and the server goes on as if all were well: the
// listener must end the stream itself and open it again, or it hears nothing more for good.
namespace zovra::backend {
namespace {

using namespace std::chrono_literals;
using peers::FirestoreListenFake;
using peers::patientDocument;

TEST(ListenUnreadableResponseTest, TheListenerOpensItsStreamAgainAfterAResponseItCannotRead) {
  // No ping policy to speak of: the kit pings far less often than this test lasts.
  FirestoreListenFake server(0ms, 1000);
  FirestoreSettings settings = server.clientSettings();
  settings.firstRetryDelay = 100ms;
  settings.longestRetryDelay = 200ms;
  Firestore client(settings, {});

  server.store(patientDocument("first"));
  std::vector<std::string> seen;
  std::vector<std::exception_ptr> errors;
  const async::Subscription listening = client.document("patients/p1").snapshots().subscribe(
      [&](const DocumentSnapshot& snapshot) {
        const auto found = snapshot.data().find("history");
        seen.push_back(found == snapshot.data().end() ? "" : found->second.as<std::string>());
      },
      [&](std::exception_ptr error) { errors.push_back(error); });
  const auto sees = [&](const std::string& history) {
    return QTest::qWaitFor([&] { return !seen.empty() && seen.back() == history; }, 10000);
  };
  ASSERT_TRUE(sees("first"));

  const std::uint64_t garbled = server.store(patientDocument("\xff\xfe not text"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.versionSent() >= garbled; }, 10000));
  server.store(patientDocument("after the unreadable response"));
  EXPECT_TRUE(sees("after the unreadable response")) << "the listener went deaf";
  EXPECT_EQ(server.streamsOpened(), 2);
  EXPECT_TRUE(errors.empty()) << "a garbled response is the transport's trouble, not the caller's";
}

}  // namespace
}  // namespace zovra::backend
