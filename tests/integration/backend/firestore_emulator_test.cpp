/*
 * Drives the Firestore client against the Firestore emulator that PeerSuite runs. Each test uses
 * the member client db, made by settingsFor with short retry and reconnect waits. Tests write
 * through the client and compare what is read back, or what listeners deliver through
 * StreamRecorder, with expected ValueMaps and ID lists. They cover every value kind, merge versus
 * whole writes, server-side transforms, batches and preconditions, generated IDs, array-contains
 * queries ordered by a field, and document and query listeners. A TcpProxy cuts a second client's
 * connection to show that listeners resume. Refusals and an unreachable host are expected to
 * surface as FirestoreError codes.
 */
#include <chrono>
#include <memory>

#include <QDateTime>
#include <gtest/gtest.h>

#include "async/blocking_wait.h"
#include "backend/core/backend_error.h"
#include "backend/firestore/firestore.h"
#include "support/peers/firestore_emulator.h"
#include "support/peers/peer_suite.h"
#include "support/peers/tcp_proxy.h"
#include "support/stream_recorder.h"

// The document database client against the machine's real Firestore emulator.
namespace zovra::backend {
namespace {

using async::blockingWait;
using testing::FirestoreEmulator;
using testing::StreamRecorder;

// Connects in plain text to the given host. The short retry and reconnect waits let a reconnect
// after a cut connection finish well within the tests' waits.
FirestoreSettings settingsFor(const std::string& host) {
  FirestoreSettings settings;
  settings.projectId = FirestoreEmulator::kProjectId;
  settings.host = host;
  settings.tls = false;
  settings.firstRetryDelay = std::chrono::milliseconds(200);
  settings.longestRetryDelay = std::chrono::milliseconds(1000);
  settings.longestReconnectWait = std::chrono::milliseconds(500);
  return settings;
}

// Unlike the kit test's helper, this one catches only FirestoreError and records a test failure
// when the operation succeeds, returning Unknown.
ErrorCode failureOf(QCoro::Task<void> task) {
  try {
    blockingWait(std::move(task));
  } catch (const FirestoreError& error) {
    return error.code();
  }
  ADD_FAILURE() << "the operation succeeded";
  return ErrorCode::Unknown;
}

// Keeps the snapshot's order, so comparing the result also checks the query's ordering.
std::vector<std::string> idsOf(const QuerySnapshot& snapshot) {
  std::vector<std::string> ids;
  for (const auto& document : snapshot.documents) ids.push_back(document.id());
  return ids;
}

class FirestoreEmulatorTest : public testing::PeerSuite<FirestoreEmulator> {
 protected:
  // Flags a missing document as a non-fatal failure naming the path, then returns its data, which
  // is empty when the document is missing.
  ValueMap read(const std::string& path) {
    const DocumentSnapshot snapshot = blockingWait(db.document(path).get());
    EXPECT_TRUE(snapshot.exists()) << path;
    return snapshot.data();
  }

  Firestore db{settingsFor(peer->host()), {}};
};

TEST_F(FirestoreEmulatorTest, ReadsBackEveryKindOfValue) {
  const ValueMap data{{"null", nullptr},
                      {"flag", true},
                      {"count", std::int64_t{9007199254740993}},
                      {"ratio", 0.25},
                      {"text", "Zoë"},
                      {"bytes", Bytes{{0, 255, 7}}},
                      {"time", Timestamp{1767225600, 123456000}},
                      {"list", ValueList{1, "two", ValueMap{{"in", "list"}}}},
                      {"map", ValueMap{{"nested", ValueMap{{"deep", false}}}, {"2025-12-31", 3}}}};
  const auto document = db.collection("patients").document("p1");
  blockingWait(document.set(data));

  const DocumentSnapshot snapshot = blockingWait(document.get());
  EXPECT_TRUE(snapshot.exists());
  EXPECT_EQ(snapshot.id(), "p1");
  EXPECT_EQ(snapshot.reference(), document);
  // The whole map compares equal, so every kind of value, including nested lists and maps,
  // round-trips unchanged.
  EXPECT_EQ(snapshot.data(), data);

  // A missing document still has the ID from its path, but it does not exist and its data is
  // empty.
  const DocumentSnapshot missing = blockingWait(db.document("patients/none").get());
  EXPECT_FALSE(missing.exists());
  EXPECT_EQ(missing.id(), "none");
  EXPECT_TRUE(missing.data().empty());
}

TEST_F(FirestoreEmulatorTest, MergeWritesOnlyTheGivenKeysAndAWholeWriteReplaces) {
  const auto user = db.collection("users").document("u1");
  blockingWait(user.set({{"email", "a@b.c"},
                         {"prefs", ValueMap{{"ros", "short"}, {"exam", "long"}}},
                         {"isApproved", true}}));

  // A merge replaces only the keys given, down to nested maps: prefs.ros changes, prefs.exam
  // stays, isApproved is untouched, and the empty map is stored as an empty map.
  blockingWait(user.set({{"email", "new@b.c"}, {"prefs", ValueMap{{"ros", "long"}}}, {"empty", ValueMap{}}},
                        SetOptions::merged()));
  EXPECT_EQ(read("users/u1"), (ValueMap{{"email", "new@b.c"},
                                        {"prefs", ValueMap{{"ros", "long"}, {"exam", "long"}}},
                                        {"empty", ValueMap{}},
                                        {"isApproved", true}}));

  // A write without merge replaces the document, dropping every key not given.
  blockingWait(user.set({{"email", "only@b.c"}}));
  EXPECT_EQ(read("users/u1"), (ValueMap{{"email", "only@b.c"}}));
}

TEST_F(FirestoreEmulatorTest, ServerTimeAndIncrementAreAppliedByTheDatabase) {
  const auto counter = db.collection("logs").document("totalPatientNumber");
  // Five seconds back leaves room for a small clock difference between the test and the emulator.
  const auto before = Timestamp::fromDateTime(QDateTime::currentDateTimeUtc().addSecs(-5));
  // Two merged writes: the increment starts from the missing field and adds 1 each time, giving 2.
  // kept holds the last pass's value, 1, and the server time is applied inside the nested map too.
  for (int i = 0; i < 2; ++i) {
    blockingWait(counter.set({{"number", increment()}, {"updatedAt", serverTimestamp()},
                              {"nested", ValueMap{{"at", serverTimestamp()}, {"kept", i}}}},
                             SetOptions::merged()));
  }
  const ValueMap data = read("logs/totalPatientNumber");
  EXPECT_EQ(data.at("number"), Value(2));
  ASSERT_TRUE(data.at("updatedAt").is<Timestamp>());
  EXPECT_GT(data.at("updatedAt").as<Timestamp>(), before);
  const auto& nested = data.at("nested").as<ValueMap>();
  EXPECT_TRUE(nested.at("at").is<Timestamp>());
  EXPECT_EQ(nested.at("kept"), Value(1));
}

TEST_F(FirestoreEmulatorTest, BatchAppliesDeletesAndMergesAtomically) {
  blockingWait(db.document("patients/p1").set({{"firstName", "Ann"}}));
  blockingWait(db.document("users/u1").set({{"patientsSeen", 4}, {"email", "a@b.c"}}));

  WriteBatch batch = db.batch();
  // The batch deletes p1, raises patientsSeen from 4 to 5 while keeping email, and creates the
  // daily stats document, whose count starts from 1.
  batch.remove(db.document("patients/p1"))
      .set(db.document("users/u1"), {{"patientsSeen", increment()}, {"updatedAt", serverTimestamp()}},
           SetOptions::merged())
      .set(db.document("users/u1/dailyStats/2025-12-31"), {{"number", increment()}}, SetOptions::merged());
  blockingWait(batch.commit());

  EXPECT_FALSE(blockingWait(db.document("patients/p1").get()).exists());
  const ValueMap user = read("users/u1");
  EXPECT_EQ(user.at("patientsSeen"), Value(5));
  EXPECT_EQ(user.at("email"), Value("a@b.c"));
  EXPECT_EQ(read("users/u1/dailyStats/2025-12-31").at("number"), Value(1));

  // One failing operation fails the whole batch: the deletion before it does not happen.
  blockingWait(db.document("patients/p2").set({{"firstName", "Bo"}}));
  WriteBatch failing = db.batch();
  // The deletion of p2 comes first, but the MustExist merge on the missing document fails with
  // NotFound, so p2 is still there afterwards.
  failing.remove(db.document("patients/p2"))
      .set(db.document("patients/gone"), {{"completed", true}}, SetOptions::merged(Precondition::MustExist));
  EXPECT_EQ(failureOf(failing.commit()), ErrorCode::NotFound);
  EXPECT_TRUE(blockingWait(db.document("patients/p2").get()).exists());
}

TEST_F(FirestoreEmulatorTest, ExistsPreconditionKeepsADeletedDocumentDeleted) {
  const auto patient = db.document("patients/p1");
  // A MustExist merge on a missing document fails and does not create it.
  EXPECT_EQ(failureOf(patient.set({{"updated", serverTimestamp()}}, SetOptions::merged(Precondition::MustExist))),
            ErrorCode::NotFound);
  EXPECT_FALSE(blockingWait(patient.get()).exists());

  blockingWait(patient.set({{"firstName", "Ann"}}));
  blockingWait(patient.set({{"lastName", "Lee"}}, SetOptions::merged(Precondition::MustExist)));
  EXPECT_EQ(read("patients/p1"), (ValueMap{{"firstName", "Ann"}, {"lastName", "Lee"}}));
  // A MustNotExist write on a document that exists fails with AlreadyExists.
  EXPECT_EQ(failureOf(patient.set({{"x", 1}}, {false, Precondition::MustNotExist})), ErrorCode::AlreadyExists);
}

TEST_F(FirestoreEmulatorTest, GeneratedIdsAreKnownBeforeTheWriteAndDistinct) {
  const auto patients = db.collection("patients");
  // Calling document() with no ID makes a 20-character ID on the client, known before any write;
  // the write then uses it as given.
  const auto first = patients.document();
  const auto second = patients.document();
  EXPECT_EQ(first.id().size(), 20u);
  EXPECT_NE(first.id(), second.id());
  blockingWait(first.set({{"deleted", false}}));
  EXPECT_EQ(read("patients/" + first.id()), (ValueMap{{"deleted", false}}));
}

TEST_F(FirestoreEmulatorTest, ArrayContainsOrderedDescendingLeavesOutDocumentsWithoutTheField) {
  blockingWait(db.document("patients/old").set({{"attachedProviders", ValueList{"u1"}}, {"updatedAt", Timestamp{100, 0}}}));
  blockingWait(db.document("patients/new").set({{"attachedProviders", ValueList{"u2", "u1"}}, {"updatedAt", Timestamp{300, 0}}}));
  blockingWait(db.document("patients/other").set({{"attachedProviders", ValueList{"u2"}}, {"updatedAt", Timestamp{200, 0}}}));
  // Only documents listing u1 and having updatedAt match: other lacks u1 and undated lacks the
  // order field, which leaves new (300) before old (100).
  blockingWait(db.document("patients/undated").set({{"attachedProviders", ValueList{"u1"}}}));

  const Query query =
      db.collection("patients").whereArrayContains("attachedProviders", "u1").orderBy("updatedAt", Direction::Descending);
  EXPECT_EQ(idsOf(blockingWait(query.get())), (std::vector<std::string>{"new", "old"}));

  // The first snapshot of the live query matches the one-off read.
  StreamRecorder<QuerySnapshot> live(query.snapshots());
  ASSERT_TRUE(live.waitForEvents(1));
  EXPECT_EQ(idsOf(live.events.front()), (std::vector<std::string>{"new", "old"}));
}

TEST_F(FirestoreEmulatorTest, DocumentListenerDeliversTheCurrentStateThenEachChange) {
  const auto patient = db.document("patients/p1");
  blockingWait(patient.set({{"history", "v1"}}));
  StreamRecorder<DocumentSnapshot> live(patient.snapshots());
  ASSERT_TRUE(live.waitForEvents(1));
  EXPECT_EQ(live.events[0].data(), (ValueMap{{"history", "v1"}}));

  blockingWait(patient.set({{"history", "v2"}}, SetOptions::merged()));
  ASSERT_TRUE(live.waitForEvents(2));
  EXPECT_EQ(live.events[1].data(), (ValueMap{{"history", "v2"}}));

  // A deletion arrives as a snapshot that does not exist, and the later recreation as one that
  // exists again.
  blockingWait(patient.remove());
  ASSERT_TRUE(live.waitForEvents(3));
  EXPECT_FALSE(live.events[2].exists());

  blockingWait(patient.set({{"history", "v3"}}));
  ASSERT_TRUE(live.waitForEvents(4));
  EXPECT_TRUE(live.events[3].exists());
  EXPECT_TRUE(live.errors.empty());

  // Listening to a document that was never written gives one event: a non-existing snapshot that
  // still carries its ID.
  StreamRecorder<DocumentSnapshot> missing(db.document("patients/none").snapshots());
  ASSERT_TRUE(missing.waitForEvents(1));
  EXPECT_FALSE(missing.events[0].exists());
  EXPECT_EQ(missing.events[0].id(), "none");
}

TEST_F(FirestoreEmulatorTest, BackToBackCommitsAreEachSeenByTheListener) {
  const auto patient = db.document("patients/p1");
  blockingWait(patient.set({{"sample", 0}}));
  StreamRecorder<DocumentSnapshot> live(patient.snapshots());
  ASSERT_TRUE(live.waitForEvents(1));
  // Each write is awaited and then seen by the listener before the next, so the listener ends with
  // 21 events: the initial one plus 20.
  for (int i = 1; i <= 20; ++i) {
    blockingWait(patient.set({{"sample", i}}, SetOptions::merged()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return live.events.back().data().at("sample") == Value(i); }, 5000)) << i;
  }
  EXPECT_EQ(live.events.size(), 21u);
}

TEST_F(FirestoreEmulatorTest, QueryListenerDeliversTheCurrentStateThenEachChange) {
  const Query query =
      db.collection("patients").whereArrayContains("attachedProviders", "u1").orderBy("updatedAt", Direction::Descending);
  blockingWait(db.document("patients/a").set({{"attachedProviders", ValueList{"u1"}}, {"updatedAt", Timestamp{100, 0}}}));
  StreamRecorder<QuerySnapshot> live(query.snapshots());
  ASSERT_TRUE(live.waitForEvents(1));
  EXPECT_EQ(idsOf(live.events.back()), (std::vector<std::string>{"a"}));

  // b at 50 sorts after a at 100; moving b to 200 puts it first; removing a leaves only b.
  blockingWait(db.document("patients/b").set({{"attachedProviders", ValueList{"u1"}}, {"updatedAt", Timestamp{50, 0}}}));
  ASSERT_TRUE(live.waitForEvents(2));
  EXPECT_EQ(idsOf(live.events.back()), (std::vector<std::string>{"a", "b"}));

  blockingWait(db.document("patients/b").set({{"updatedAt", Timestamp{200, 0}}}, SetOptions::merged()));
  ASSERT_TRUE(live.waitForEvents(3));
  EXPECT_EQ(idsOf(live.events.back()), (std::vector<std::string>{"b", "a"}));

  blockingWait(db.document("patients/a").remove());
  ASSERT_TRUE(live.waitForEvents(4));
  EXPECT_EQ(idsOf(live.events.back()), (std::vector<std::string>{"b"}));

  // Leaving the query by a change of the list counts as a change too.
  blockingWait(db.document("patients/b").set({{"attachedProviders", ValueList{"u2"}}}, SetOptions::merged()));
  ASSERT_TRUE(live.waitForEvents(5));
  EXPECT_TRUE(live.events.back().documents.empty());
  EXPECT_TRUE(live.errors.empty());
}

TEST_F(FirestoreEmulatorTest, ListenerResumesAfterTheConnectionIsCut) {
  // The proxied client's traffic passes through the proxy, while db writes straight to the
  // emulator, so writes still land while the proxy is cut.
  testing::TcpProxy proxy(peer->port());
  Firestore proxied(settingsFor(proxy.host()), {});
  blockingWait(db.document("patients/a").set({{"attachedProviders", ValueList{"u1"}}, {"updatedAt", Timestamp{100, 0}}}));
  blockingWait(db.document("patients/b").set({{"attachedProviders", ValueList{"u1"}}, {"updatedAt", Timestamp{200, 0}}}));

  const Query query =
      proxied.collection("patients").whereArrayContains("attachedProviders", "u1").orderBy("updatedAt", Direction::Descending);
  StreamRecorder<QuerySnapshot> list(query.snapshots());
  StreamRecorder<DocumentSnapshot> one(proxied.document("patients/a").snapshots());
  ASSERT_TRUE(list.waitForEvents(1));
  ASSERT_TRUE(one.waitForEvents(1));
  EXPECT_EQ(idsOf(list.events.back()), (std::vector<std::string>{"b", "a"}));

  // Drops the open connections and refuses new ones until resume().
  proxy.cutAndRefuse();
  blockingWait(db.document("patients/a").set({{"updatedAt", Timestamp{300, 0}}, {"history", "seen"}}, SetOptions::merged()));
  blockingWait(db.document("patients/b").remove());
  // The client noticed the cut and tried again; nothing got through to the listeners.
  ASSERT_TRUE(QTest::qWaitFor([&] { return proxy.refusedConnections() > 0; }, 20000));
  // Still only the first event: neither the update to a nor the removal of b reached the listener
  // during the cut.
  EXPECT_EQ(list.events.size(), 1u);
  proxy.resume();

  // After resuming, the list holds only a, now at 300, since b was removed; the document listener
  // sees the new history.
  ASSERT_TRUE(list.waitForEvents(2));
  EXPECT_EQ(idsOf(list.events.back()), (std::vector<std::string>{"a"}));
  ASSERT_TRUE(one.waitForEvents(2));
  EXPECT_EQ(one.events.back().data().at("history"), Value("seen"));
  EXPECT_TRUE(list.errors.empty());
  EXPECT_TRUE(one.errors.empty());

  // Still live after the resumption, and without repeating a state it already delivered.
  blockingWait(db.document("patients/c").set({{"attachedProviders", ValueList{"u1"}}, {"updatedAt", Timestamp{50, 0}}}));
  ASSERT_TRUE(list.waitForEvents(3));
  EXPECT_EQ(idsOf(list.events.back()), (std::vector<std::string>{"a", "c"}));
  // Writing c changes only the query, so the document listener still has two events and delivered
  // nothing twice.
  EXPECT_EQ(one.events.size(), 2u);
}

TEST_F(FirestoreEmulatorTest, RefusalsArriveAsTypedErrorsAndWriteNothing) {
  // A server timestamp inside an array is refused with InvalidArgument, and nothing is written.
  EXPECT_EQ(failureOf(db.document("patients/p1").set({{"list", ValueList{serverTimestamp()}}})),
            ErrorCode::InvalidArgument);
  EXPECT_FALSE(blockingWait(db.document("patients/p1").get()).exists());
  // A one-segment path names a collection and a two-segment path names a document. Each mismatch
  // throws at once, from the reference constructor itself.
  EXPECT_THROW(db.document("patients"), FirestoreError);
  EXPECT_THROW(db.collection("patients/p1"), FirestoreError);

  // The database takes one array-contains per query: it refuses this one, on a read and live
  // (the emulator names the refusal differently for each).
  const Query refused = db.collection("patients").whereArrayContains("a", 1).whereArrayContains("b", 2);
  // Accepts either code, because the emulator names the refusal differently for a read and a
  // listen. Either way the message must not be empty.
  const auto expectRefusal = [](std::exception_ptr failure) {
    try {
      std::rethrow_exception(failure);
    } catch (const FirestoreError& error) {
      EXPECT_TRUE(error.code() == ErrorCode::InvalidArgument || error.code() == ErrorCode::FailedPrecondition)
          << error.what();
      EXPECT_FALSE(error.message().empty());
    }
  };
  try {
    blockingWait(refused.get());
    ADD_FAILURE() << "the query ran";
  } catch (...) {
    expectRefusal(std::current_exception());
  }
  StreamRecorder<QuerySnapshot> live(refused.snapshots());
  // A refused live query reports through its error stream and delivers no snapshot.
  ASSERT_TRUE(live.waitForErrors(1));
  expectRefusal(live.errors.front());
  EXPECT_TRUE(live.events.empty());
}

TEST_F(FirestoreEmulatorTest, AnUnreachableDatabaseFailsAsUnavailable) {
  // freeTcpPort supplies a port with nothing listening, so the read is expected to fail with
  // Unavailable.
  Firestore nowhere(settingsFor("127.0.0.1:" + std::to_string(testing::freeTcpPort())), {});
  try {
    blockingWait(nowhere.document("patients/p1").get());
    ADD_FAILURE() << "the read succeeded";
  } catch (const FirestoreError& error) {
    EXPECT_EQ(error.code(), ErrorCode::Unavailable);
  }
}

}  // namespace
}  // namespace zovra::backend
