#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <google/firestore/v1/firestore.grpc.pb.h>
#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>
#include <QElapsedTimer>
#include <QTest>
#include <gtest/gtest.h>

#include "async/blocking_wait.h"
#include "async/detached.h"
#include "async/loop.h"
#include "async/manual_scheduler.h"
#include "async/scheduler.h"
#include "backend/core/backend_error.h"
#include "backend/firestore/firestore.h"
#include "support/peers/firestore_emulator.h"
#include "support/peers/peer_suite.h"
#include "support/peers/tcp_proxy.h"
#include "support/stream_recorder.h"

// The document database client on a bad network, as a laptop on hospital Wi-Fi sees one: a
// proxy between the client and the Firestore emulator holds, resets or refuses connections,
// and the truth is read from the emulator directly. Also how a commit that meets contention ends.
namespace zovra::backend {
namespace {

using namespace std::chrono_literals;
using async::blockingWait;
using testing::FirestoreEmulator;
using testing::StreamRecorder;
using testing::TcpProxy;

FirestoreSettings settingsFor(const std::string& host) {
  FirestoreSettings settings;
  settings.projectId = FirestoreEmulator::kProjectId;
  settings.host = host;
  settings.tls = false;
  return settings;
}

// The product's timings shortened, so that a silent connection is found within seconds.
FirestoreSettings quickSettingsFor(const std::string& host) {
  FirestoreSettings settings = settingsFor(host);
  settings.firstRetryDelay = 200ms;
  settings.longestRetryDelay = 1s;
  settings.keepaliveInterval = 1s;
  settings.keepaliveTimeout = 1s;
  settings.requestTimeout = 2s;
  settings.connectTimeout = 1s;
  settings.longestReconnectWait = 1s;
  return settings;
}

using Content = std::vector<std::pair<std::string, ValueMap>>;

Content contentOf(const QuerySnapshot& snapshot) {
  Content content;
  for (const auto& document : snapshot.documents) content.emplace_back(document.id(), document.data());
  return content;
}

std::optional<ErrorCode> failureOf(QCoro::Task<void> task) {
  try {
    blockingWait(std::move(task));
  } catch (const BackendError& error) {
    return error.code();
  }
  return std::nullopt;
}

// How a write started in the background ended: not yet, a success (no code) or its failure's code.
using Outcome = std::optional<std::optional<ErrorCode>>;

QCoro::Task<void> mergeInBackground(DocumentReference document, ValueMap change, Outcome* outcome) {
  try {
    co_await document.set(std::move(change), SetOptions::merged());
    outcome->emplace(std::nullopt);
  } catch (const BackendError& error) {
    outcome->emplace(error.code());
  }
}

// Commits one increment after another until told to stop, keeping how each one ended and
// how long it took.
struct Writer {
  struct Commit {
    qint64 startedAt;
    qint64 took;
    std::optional<ErrorCode> failure;
  };
  std::vector<Commit> commits;
  bool stopping = false;
  bool stopped = false;
};

QCoro::Task<void> writeUntilStopped(DocumentReference document, std::shared_ptr<Writer> writer,
                                    std::shared_ptr<QElapsedTimer> clock) {
  while (!writer->stopping) {
    const qint64 startedAt = clock->elapsed();
    std::optional<ErrorCode> failure;
    ValueMap change{{"writes", increment()}};
    try {
      co_await document.set(std::move(change), SetOptions::merged());
    } catch (const BackendError& error) {
      failure = error.code();
    }
    writer->commits.push_back({startedAt, clock->elapsed() - startedAt, failure});
    co_await async::scheduler().delay(100ms);
  }
  writer->stopped = true;
}

// Another client's transaction that has read a document: the emulator locks the document
// until the transaction ends, and refuses a write to it meanwhile as aborted.
class DocumentLock {
 public:
  DocumentLock(const std::string& host, const std::string& path)
      : _stub(google::firestore::v1::Firestore::NewStub(grpc::CreateChannel(host, grpc::InsecureChannelCredentials()))) {
    google::firestore::v1::BeginTransactionRequest begin;
    begin.set_database(kDatabase);
    google::firestore::v1::BeginTransactionResponse transaction;
    grpc::ClientContext beginContext;
    if (!_stub->BeginTransaction(&beginContext, begin, &transaction).ok()) throw std::runtime_error("no transaction");
    _transaction = transaction.transaction();
    google::firestore::v1::BatchGetDocumentsRequest read;
    read.set_database(kDatabase);
    read.add_documents(std::string(kDatabase) + "/documents/" + path);
    read.set_transaction(_transaction);
    grpc::ClientContext readContext;
    auto reader = _stub->BatchGetDocuments(&readContext, read);
    google::firestore::v1::BatchGetDocumentsResponse response;
    while (reader->Read(&response)) {
    }
    if (!reader->Finish().ok()) throw std::runtime_error("the transaction cannot read");
  }

  void release() {
    google::firestore::v1::RollbackRequest rollback;
    rollback.set_database(kDatabase);
    rollback.set_transaction(_transaction);
    google::protobuf::Empty nothing;
    grpc::ClientContext context;
    if (!_stub->Rollback(&context, rollback, &nothing).ok()) throw std::runtime_error("no rollback");
  }

 private:
  static constexpr const char* kDatabase = "projects/demo-zovra/databases/(default)";
  std::unique_ptr<google::firestore::v1::Firestore::Stub> _stub;
  std::string _transaction;
};

class FirestoreNetworkTest : public testing::PeerSuite<FirestoreEmulator> {
 protected:
  Firestore db{settingsFor(peer->host()), {}};
};

TEST_F(FirestoreNetworkTest, SilentConnectionIsFoundAndListenersCatchUpOnceTheNetworkReturns) {
  blockingWait(db.document("patients/a").set({{"attachedProviders", ValueList{"u1"}}, {"updatedAt", Timestamp{100, 0}}}));
  blockingWait(db.document("patients/b").set({{"attachedProviders", ValueList{"u1"}}, {"updatedAt", Timestamp{200, 0}}}));
  TcpProxy proxy(peer->port());
  const FirestoreSettings settings = quickSettingsFor(proxy.host());
  Firestore client(settings, {});
  const auto listOf = [](const Firestore& firestore) {
    return firestore.collection("patients").whereArrayContains("attachedProviders", "u1").orderBy("updatedAt", Direction::Descending);
  };
  StreamRecorder<DocumentSnapshot> one(client.document("patients/b").snapshots());
  StreamRecorder<QuerySnapshot> list(listOf(client).snapshots());
  ASSERT_TRUE(one.waitForEvents(1));
  ASSERT_TRUE(list.waitForEvents(1));
  auto clock = std::make_shared<QElapsedTimer>();
  clock->start();
  auto writer = std::make_shared<Writer>();
  async::startDetached(writeUntilStopped(client.document("counters/w"), writer, clock));
  ASSERT_TRUE(QTest::qWaitFor([&] { return writer->commits.size() >= 3; }, 10000));

  // The network goes silent: nothing passes, nothing fails. Another client goes on writing.
  const int connectionsBefore = proxy.acceptedConnections();
  proxy.hold();
  const qint64 heldAt = clock->elapsed();
  blockingWait(db.document("patients/b").set({{"history", "written while held"}}, SetOptions::merged()));
  blockingWait(db.document("patients/c").set({{"attachedProviders", ValueList{"u1"}}, {"updatedAt", Timestamp{300, 0}}}));
  blockingWait(db.document("patients/a").remove());
  // Found dead: the client gives the held connection up and connects again.
  ASSERT_TRUE(QTest::qWaitFor([&] { return proxy.acceptedConnections() > connectionsBefore; }, 20000));
  const qint64 detection = clock->elapsed() - heldAt;
  // Held for longer than that, while the writer's commits fail.
  const std::size_t commitsBeforeHold = writer->commits.size();
  ASSERT_TRUE(QTest::qWaitFor([&] { return writer->commits.size() >= commitsBeforeHold + 3; }, 20000));

  // The network returns, but the connections it held stay dead.
  proxy.abandonHeld();
  const qint64 returnedAt = clock->elapsed();
  const std::size_t commitsWhileHeld = writer->commits.size();
  const DocumentSnapshot trueOne = blockingWait(db.document("patients/b").get());
  const Content trueList = contentOf(blockingWait(listOf(db).get()));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return one.events.back().data() == trueOne.data() && contentOf(list.events.back()) == trueList; }, 20000))
      << "the listeners never caught up";
  const qint64 recovery = clock->elapsed() - returnedAt;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return writer->commits.size() > commitsWhileHeld && !writer->commits.back().failure; }, 20000))
      << "commits still fail";
  writer->stopping = true;
  ASSERT_TRUE(QTest::qWaitFor([&] { return writer->stopped; }, 10000));
  EXPECT_TRUE(one.errors.empty());
  EXPECT_TRUE(list.errors.empty());

  std::printf("silent connection found after %lld ms; true state delivered %lld ms after the network returned\n",
              static_cast<long long>(detection), static_cast<long long>(recovery));
  EXPECT_LT(detection, 6000);
  EXPECT_LT(recovery, 5000);
  // Every commit made during the hold ended within its time limit, and never as a success
  // nor as anything but unsent or of unknown outcome.
  int failedWhileHeld = 0;
  for (const auto& commit : writer->commits) {
    if (commit.startedAt < heldAt || commit.startedAt + commit.took > returnedAt) continue;
    EXPECT_LE(commit.took, settings.requestTimeout.count() + 1500);
    ASSERT_TRUE(commit.failure.has_value()) << "a commit succeeded through a held connection";
    EXPECT_TRUE(*commit.failure == ErrorCode::Unavailable || *commit.failure == ErrorCode::OutcomeUnknown)
        << *commit.failure;
    ++failedWhileHeld;
  }
  EXPECT_GE(failedWhileHeld, 3);
}

TEST_F(FirestoreNetworkTest, AServerAskingForFewerPingsLosesNoListenerState) {
  blockingWait(db.document("patients/a").set({{"attachedProviders", ValueList{"u1"}}, {"history", "first"}}));
  TcpProxy proxy(peer->port());
  Firestore client(quickSettingsFor(proxy.host()), {});
  StreamRecorder<DocumentSnapshot> one(client.document("patients/a").snapshots());
  StreamRecorder<QuerySnapshot> list(client.collection("patients").whereArrayContains("attachedProviders", "u1").snapshots());
  ASSERT_TRUE(one.waitForEvents(1));
  ASSERT_TRUE(list.waitForEvents(1));

  // Pinged more often than it allows on an idle connection, the emulator answers with a GOAWAY
  // "too_many_pings" and closes the connection; the client connects again.
  const int connectionsBefore = proxy.acceptedConnections();
  ASSERT_TRUE(QTest::qWaitFor([&] { return proxy.acceptedConnections() > connectionsBefore; }, 60000));
  blockingWait(db.document("patients/a").set({{"history", "changed"}}, SetOptions::merged()));
  ASSERT_TRUE(one.waitForEvents(2));
  ASSERT_TRUE(list.waitForEvents(2));
  EXPECT_EQ(one.events.back().data().at("history"), Value("changed"));
  EXPECT_EQ(list.events.back().documents.at(0).data().at("history"), Value("changed"));
  async::runPendingWork();
  EXPECT_EQ(one.events.size(), 2u);
  EXPECT_EQ(list.events.size(), 2u);
  EXPECT_TRUE(one.errors.empty());
  EXPECT_TRUE(list.errors.empty());
}

TEST_F(FirestoreNetworkTest, AfterABurstOfResetsAChangeShowsWithinASecondOrTwo) {
  blockingWait(db.document("patients/a").set({{"history", "first"}}));
  TcpProxy proxy(peer->port());
  FirestoreSettings settings = settingsFor(proxy.host());
  // Waits that grow fast when each reset counts as one more failure.
  settings.firstRetryDelay = 300ms;
  Firestore client(settings, {});
  StreamRecorder<DocumentSnapshot> one(client.document("patients/a").snapshots());
  ASSERT_TRUE(one.waitForEvents(1));

  // Each connection lives long enough for the listener to be current again, then is reset.
  constexpr int kResets = 8;
  proxy.resetNextConnections(kResets, 600ms);
  proxy.cutAndRefuse();
  proxy.resume();
  ASSERT_TRUE(QTest::qWaitFor([&] { return proxy.resetsDone() == kResets; }, 60000));

  QElapsedTimer shown;
  shown.start();
  blockingWait(db.document("patients/a").set({{"history", "changed"}}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return one.events.back().data().at("history") == Value("changed"); }, 30000));
  EXPECT_LT(shown.elapsed(), 2000);
  EXPECT_TRUE(one.errors.empty());
}

TEST_F(FirestoreNetworkTest, AFailedCommitSaysWhetherItMayHaveBeenApplied) {
  struct Case {
    const char* name;
    // Breaks the network after the client has connected (or before, when `connectFirst` is false).
    void (*breakNetwork)(TcpProxy&);
    bool connectFirst;
    ErrorCode expected;
  };
  const std::vector<Case> cases{
      {"no connection at all: never sent", [](TcpProxy& proxy) { proxy.cutAndRefuse(); }, false, ErrorCode::Unavailable},
      {"silent connection: sent, no answer", [](TcpProxy& proxy) { proxy.hold(); }, true, ErrorCode::OutcomeUnknown},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    peer->reset();
    TcpProxy proxy(peer->port());
    const FirestoreSettings settings = quickSettingsFor(proxy.host());
    Firestore client(settings, {});
    if (row.connectFirst) blockingWait(client.document("patients/other").get());
    row.breakNetwork(proxy);
    QElapsedTimer took;
    took.start();
    EXPECT_EQ(failureOf(client.document("patients/a").set({{"history", "x"}})), row.expected);
    EXPECT_LE(took.elapsed(), settings.requestTimeout.count() + 1500);
    if (row.expected == ErrorCode::Unavailable) {
      EXPECT_FALSE(blockingWait(db.document("patients/a").get()).exists());
    }
  }
}

TEST_F(FirestoreNetworkTest, ACommitAppliedWhoseAnswerWasLostIsOfUnknownOutcomeNotARefusal) {
  TcpProxy proxy(peer->port());
  Firestore client(quickSettingsFor(proxy.host()), {});
  blockingWait(client.document("patients/other").get());

  // The database gets the commit and applies it; its answer is lost with the connection.
  proxy.holdReplies();
  Outcome outcome;
  async::startDetached(mergeInBackground(client.document("patients/a"), {{"patientsSeen", increment()}}, &outcome));
  ASSERT_TRUE(QTest::qWaitFor([&] { return blockingWait(db.document("patients/a").get()).exists(); }, 10000));
  proxy.cutAndRefuse();
  ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, 10000));
  EXPECT_EQ(*outcome, ErrorCode::OutcomeUnknown);

  // A refusal by the database stays a refusal: nothing was applied.
  proxy.resume();
  EXPECT_EQ(failureOf(client.document("patients/none").set({{"history", "x"}}, SetOptions::merged(Precondition::MustExist))),
            ErrorCode::NotFound);
  EXPECT_FALSE(blockingWait(db.document("patients/none").get()).exists());
}

TEST_F(FirestoreNetworkTest, AnAbortedCommitIsSentAgainAfterAShortWaitAndReportedWhenItKeepsFailing) {
  blockingWait(db.document("patients/a").set({{"history", "before"}}));
  auto clock = std::make_shared<async::ManualScheduler>();
  async::ScopedScheduler scoped(clock);
  FirestoreSettings settings = settingsFor(peer->host());
  settings.commitAttempts = 2;
  Firestore client(settings, {});
  const auto startCommit = [&](Outcome& outcome) {
    async::startDetached(mergeInBackground(client.document("patients/a"), {{"history", "after"}}, &outcome));
  };

  // Locked for the first attempt only: the second one, after the wait, goes through.
  {
    DocumentLock lock(peer->host(), "patients/a");
    Outcome outcome;
    startCommit(outcome);
    ASSERT_TRUE(QTest::qWaitFor([&] { return clock->pendingTimers() == 1; }, 20000)) << "no wait after the refusal";
    EXPECT_FALSE(outcome.has_value());
    lock.release();
    clock->advance(settings.abortedRetryDelay);
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, 20000));
    EXPECT_EQ(*outcome, std::nullopt);
    EXPECT_EQ(blockingWait(db.document("patients/a").get()).data().at("history"), Value("after"));
  }
  // Locked for every attempt: reported as aborted, nothing applied.
  {
    blockingWait(db.document("patients/a").set({{"history", "before"}}));
    DocumentLock lock(peer->host(), "patients/a");
    Outcome outcome;
    startCommit(outcome);
    ASSERT_TRUE(QTest::qWaitFor([&] { return clock->pendingTimers() == 1; }, 20000));
    clock->advance(settings.abortedRetryDelay);
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, 20000));
    EXPECT_EQ(*outcome, ErrorCode::Aborted);
    lock.release();
    EXPECT_EQ(blockingWait(db.document("patients/a").get()).data().at("history"), Value("before"));
  }
}

}  // namespace
}  // namespace zovra::backend
