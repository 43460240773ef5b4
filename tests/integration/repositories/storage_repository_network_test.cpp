#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "app/repositories/firebase_storage_repository.h"
#include "async/blocking_wait.h"
#include "async/detached.h"
#include "backend/firestore/firestore.h"
#include "integration/repositories/emulated_backend_test.h"
#include "support/peers/tcp_proxy.h"

// The repository's writes when the database applied them but its answer was lost with the
// connection: a proxy between the kit and the Firestore emulator keeps the replies, then
// resets the connection; the truth is read from the emulator directly.
namespace zovra::app {
namespace {

using async::blockingWait;
using backend::Value;
using backend::ValueList;
using backend::ValueMap;

class StorageRepositoryNetworkTest : public EmulatedBackendTest {
 protected:
  static void SetUpTestSuite() { startBackendBehind(proxy); }
  static void TearDownTestSuite() {
    EmulatedBackendTest::TearDownTestSuite();
    proxy.reset();
  }

  backend::DocumentReference truth(const std::string& path) const { return direct.document(path); }

  // The kit holds an open connection through the proxy.
  void connect() { blockingWait(repository->getPatientData("none")); }

  // Starts an operation while the database's answers are kept back; once `applied` shows that
  // the database has applied what it was sent, resets the connection, refuses new ones for a
  // second (the repository's read-back meets an unreachable database) and waits until the
  // operation has ended.
  void loseTheAnswer(const std::function<QCoro::Task<void>()>& start, const std::function<bool()>& applied) {
    connect();
    proxy->holdReplies();
    bool done = false;
    async::startDetached(markDone(start(), &done));
    ASSERT_TRUE(QTest::qWaitFor(applied, 20000));
    proxy->cutAndRefuse();
    QTimer::singleShot(1000, [] { proxy->resume(); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 30000)) << "the operation failed or never ended";
  }

  static QCoro::Task<void> markDone(QCoro::Task<void> operation, bool* done) {
    co_await std::move(operation);
    *done = true;
  }

  backend::Firestore direct{backend::FirestoreSettings{testing::FirestoreEmulator::kProjectId, firestore->host(), false}, {}};
  static inline std::unique_ptr<testing::TcpProxy> proxy;
};

QCoro::Task<void> addPatient(std::shared_ptr<FirebaseStorageRepository> repository,
                             std::optional<backend::DocumentReference>* added) {
  ValueMap fields{{"firstName", "Ann"}, {"lastName", "Lee"}};
  added->emplace(co_await repository->addNewPatient(std::move(fields)));
}

TEST_F(StorageRepositoryNetworkTest, DeletionAppliedWithoutAnAnswerIsNotShownAsFailedAndCountsOnce) {
  blockingWait(truth("patients/p1").set({{"attachedProviders", ValueList{uid}}, {"firstName", "Ann"}}));
  blockingWait(repository->getPatientData("p1"));

  ::testing::internal::CaptureStdout();
  loseTheAnswer([&] { return repository->deletePatient("p1"); },
                [&] { return !blockingWait(truth("patients/p1").get()).exists(); });
  const std::string console = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(console.find("error in delete patient"), std::string::npos) << console;
  EXPECT_NE(console.find("Patient p1 was deleted; the database's answer was lost"), std::string::npos) << console;
  EXPECT_EQ(messageArea.currentMessage(), std::nullopt);

  // Deleted once: the patient left the cache, so deleting it again does nothing.
  blockingWait(repository->deletePatient("p1"));
  EXPECT_EQ(blockingWait(truth("users/" + uid).get()).data().at("patientsSeen"), Value(1));
  EXPECT_EQ(blockingWait(truth("logs/totalPatientNumber").get()).data().at("number"), Value(1));
}

TEST_F(StorageRepositoryNetworkTest, NewPatientStoredWithoutAnAnswerIsKept) {
  std::optional<backend::DocumentReference> added;
  loseTheAnswer([&] { return addPatient(repository, &added); }, [&] {
    return !blockingWait(direct.collection("patients").whereArrayContains("attachedProviders", uid).get()).documents.empty();
  });
  ASSERT_TRUE(added.has_value());
  EXPECT_TRUE(blockingWait(truth("patients/" + added->id()).get()).exists());
  EXPECT_EQ(repository->patientDemographicsMap().size(), 1u);
}

}  // namespace
}  // namespace zovra::app
