#include <chrono>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include <QTest>
#include <gtest/gtest.h>

#include "async/subscription.h"
#include "backend/firestore/firestore.h"
#include "peers/firestore_listen/firestore_listen_fake.h"

// A live listener whose stream goes wrong without ending: the listener must open it again
// itself, or it hears nothing more for good while the server goes on as if all were well.
namespace zovra::backend {
namespace {

using namespace std::chrono_literals;
using peers::FirestoreListenFake;
using peers::patientDocument;

class ListenStreamRecoveryTest : public testing::Test {
 protected:
  // No ping policy to speak of: the kit pings far less often than these tests last.
  FirestoreListenFake server{0ms, 1000};

  void listen(FirestoreSettings settings) {
    settings.firstRetryDelay = 100ms;
    settings.longestRetryDelay = 200ms;
    _client = std::make_unique<Firestore>(settings, IdTokenProvider{});
    _listening = _client->document("patients/p1").snapshots().subscribe(
        [this](const DocumentSnapshot& snapshot) {
          const auto found = snapshot.data().find("history");
          seen.push_back(found == snapshot.data().end() ? "" : found->second.as<std::string>());
        },
        [this](std::exception_ptr error) { errors.push_back(error); });
  }

  bool sees(const std::string& history) {
    return QTest::qWaitFor([&] { return !seen.empty() && seen.back() == history; }, 10000);
  }

  std::vector<std::string> seen;
  std::vector<std::exception_ptr> errors;

 private:
  std::unique_ptr<Firestore> _client;
  async::Subscription _listening;
};

// gRPC fails the read of bytes that are no ListenResponse (a server that garbled its framing,
// here a string that is no UTF-8) but keeps the stream open.
TEST_F(ListenStreamRecoveryTest, TheListenerOpensItsStreamAgainAfterAResponseItCannotRead) {
  server.store(patientDocument("first"));
  listen(server.clientSettings());
  ASSERT_TRUE(sees("first"));

  const std::uint64_t garbled = server.store(patientDocument("\xff\xfe not text"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.versionSent() >= garbled; }, 10000));
  server.store(patientDocument("after the unreadable response"));
  EXPECT_TRUE(sees("after the unreadable response")) << "the listener went deaf";
  EXPECT_EQ(server.streamsOpened(), 2);
  EXPECT_TRUE(errors.empty()) << "a garbled response is the transport's trouble, not the caller's";
}

// A lost frame header leaves gRPC waiting for a message that never ends: nothing fails, nothing
// arrives. The listener opens a stream that stays silent before it is current again, waiting
// longer each time.
TEST_F(ListenStreamRecoveryTest, TheListenerOpensAgainAStreamThatStaysSilentBeforeItIsCurrent) {
  server.store(patientDocument("first"));
  server.silenceStreams(2);
  FirestoreSettings settings = server.clientSettings();
  settings.quietStreamLimit = 300ms;
  listen(settings);
  EXPECT_TRUE(sees("first")) << "the listener waited on a silent stream for good";
  EXPECT_EQ(server.streamsOpened(), 3);
  EXPECT_TRUE(errors.empty());

  // Once current, a stream may stay quiet as long as nothing changes.
  QTest::qWait(1000);
  server.store(patientDocument("later"));
  EXPECT_TRUE(sees("later"));
  EXPECT_EQ(server.streamsOpened(), 3);
}

}  // namespace
}  // namespace zovra::backend
