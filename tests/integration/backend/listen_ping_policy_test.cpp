#include <chrono>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include <QTest>
#include <gtest/gtest.h>

#include "async/subscription.h"
#include "backend/firestore/firestore.h"
#include "peers/firestore_listen/firestore_listen_fake.h"

// A live listener against a database front end that allows fewer pings than the kit sends on a
// quiet connection: the server answers with GOAWAY "too_many_pings" and closes the connection.
// The listener must not stall: it opens its stream again at once, and pings less often after.
namespace zovra::backend {
namespace {

using namespace std::chrono_literals;
using peers::FirestoreListenFake;
using peers::patientDocument;
using Clock = FirestoreListenFake::Clock;

// Each snapshot's "history" with the moment it reached the loop.
struct Deliveries {
  std::vector<std::pair<std::string, Clock::time_point>> seen;

  bool waitFor(const std::string& history, std::chrono::milliseconds timeout) {
    return QTest::qWaitFor([&] { return !seen.empty() && seen.back().first == history; },
                           static_cast<int>(timeout.count()));
  }
};

TEST(ListenPingPolicyTest, AfterTooManyPingsTheListenerComesBackAtOnceAndPingsLessOften) {
  // Pings more than 1.5 s apart are welcome; the second ping that comes sooner ends the connection.
  FirestoreListenFake server(1500ms, 1);
  FirestoreSettings settings = server.clientSettings();
  // A ping every second on a quiet connection: more than the server allows.
  settings.keepaliveInterval = 1s;
  settings.keepaliveTimeout = 2s;
  // The wait before a failed stream is opened again is long here, so that a listener that
  // waits it out after the server's answer shows as stalled.
  settings.firstRetryDelay = 4s;
  settings.longestRetryDelay = 4s;
  Firestore client(settings, {});

  server.store(patientDocument("first"));
  Deliveries deliveries;
  const async::Subscription listening = client.document("patients/p1").snapshots().subscribe(
      [&](const DocumentSnapshot& snapshot) {
        const auto found = snapshot.data().find("history");
        deliveries.seen.emplace_back(found == snapshot.data().end() ? "" : found->second.as<std::string>(), Clock::now());
      },
      [](std::exception_ptr) {});
  ASSERT_TRUE(deliveries.waitFor("first", 10s));

  // The connection stays quiet until the server has had enough of the pings.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !server.streamEnds().empty(); }, 15000)) << "no GOAWAY came";
  const Clock::time_point goaway = server.streamEnds().front();
  server.store(patientDocument("after the GOAWAY"));
  ASSERT_TRUE(deliveries.waitFor("after the GOAWAY", 10s));
  const auto back = std::chrono::duration_cast<std::chrono::milliseconds>(deliveries.seen.back().second - goaway);
  std::cout << "GOAWAY -> stream delivering again: " << back.count() << " ms" << std::endl;
  RecordProperty("goaway_to_delivering_ms", static_cast<int>(back.count()));
  EXPECT_LT(back, 1000ms) << "the listener waited out its retry delay";

  // Pings half as often now: the connection stays up, and changes keep coming at once.
  for (const char* history : {"a while later", "later still"}) {
    QTest::qWait(3000);
    const Clock::time_point stored = Clock::now();
    server.store(patientDocument(history));
    ASSERT_TRUE(deliveries.waitFor(history, 10s));
    EXPECT_LT(deliveries.seen.back().second - stored, 1000ms) << history;
  }
  EXPECT_EQ(server.streamEnds().size(), 1u) << "the pings still break the policy";
  EXPECT_EQ(server.streamsOpened(), 2);
}

}  // namespace
}  // namespace zovra::backend
