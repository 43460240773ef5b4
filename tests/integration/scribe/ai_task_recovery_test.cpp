#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/providers/tasks_awaiting_database.h"
#include "app/services/message_area_key_provider.h"
#include "backend/firestore/firestore.h"
#include "integration/scribe/ai_scribe_fixture.h"
#include "support/peers/tcp_proxy.h"

// Tasks when something fails underneath: the database out of reach while the model's note
// waits to be stored, an answer of the database lost on the way back, and a model that is
// busy or refuses. The kit reaches the Firestore emulator through a proxy that cuts it; the
// truth is read from the emulator directly.
namespace zovra::app {
namespace {

using backend::Value;

// What the physician is shown, one text per message.
class MessageLog final : public QObject, public MessageSink {
 public:
  void showMessage(SnackMessage message) override { texts.push_back(message.text); }
  std::vector<std::string> texts;
};

class AiTaskRecoveryTest : public AiScribeTest {
 protected:
  static void SetUpTestSuite() { startBackendBehind(proxy); }
  static void TearDownTestSuite() {
    EmulatedBackendTest::TearDownTestSuite();
    proxy.reset();
  }

  void SetUp() override {
    proxy->resume();
    // A test that failed may leave the kit waiting to connect again.
    ASSERT_TRUE(QTest::qWaitFor([] { return reachable(); }, 15000));
    AiScribeTest::SetUp();
    root->read(messageAreaKeyProvider)->bind(&messages);
  }
  void TearDown() override {
    onLine = nullptr;
    proxy->resume();
    AiScribeTest::TearDown();
  }

  std::shared_ptr<AiTasks> taskList() { return root->notifier(aiTasksProvider); }
  std::string recordTaskOf(const std::string& patientId) {
    startOn(patientId);
    return stopIntoTask();
  }
  // Lets the queue run for a while with nothing scripted to happen.
  void idle() {
    for (int i = 0; i < 5; ++i) {
      settle(60);
      clock->advance(100ms);
    }
  }
  static bool reachable() {
    try {
      async::blockingWait(kit->firestore().document("probe/kit").get());
      return true;
    } catch (const backend::BackendError&) {
      return false;
    }
  }
  bool waitingForDatabase(const std::string& taskId) {
    return root->read(tasksAwaitingDatabaseProvider).contains(taskId);
  }
  std::size_t linesWith(const std::string& text) const {
    std::size_t count = 0;
    for (const auto& line : console) count += line.find(text) != std::string::npos;
    return count;
  }
  // A stored field as the emulator holds it, read past the proxy.
  std::optional<Value> stored(const std::string& patientId, const std::string& key) const {
    const auto snapshot = async::blockingWait(direct.document("patients/" + patientId).get());
    const auto found = snapshot.data().find(key);
    if (found == snapshot.data().end()) return std::nullopt;
    return found->second;
  }

  backend::Firestore direct{backend::FirestoreSettings{testing::FirestoreEmulator::kProjectId, firestore->host(), false}, {}};
  MessageLog messages;
  static inline std::unique_ptr<testing::TcpProxy> proxy;
};

TEST_F(AiTaskRecoveryTest, ANoteTheDatabaseCouldNotTakeIsStoredOnceItIsBackWithoutAskingTheModelAgain) {
  const std::string p = addPatient({{"firstName", "PAT"}, {"lastName", "ONE"}});
  startOn(p);
  fake.replyParts(Json::array({textPart(kTranscript), callPart("updatePatient", {{"id", p}, {"history", "A cough."}})}));
  fake.replyParts(Json::array({textPart("Noted.")}));
  // The network goes while the model works on the recording.
  proxy->cutAndRefuse();
  const std::string taskId = stopIntoTask();
  ASSERT_TRUE(drive([&] { return waitingForDatabase(taskId); }));
  EXPECT_TRUE(printed("Task " + taskId + " waits for the database to store its note."));

  // Twenty seconds without a network: the task keeps the note and keeps waiting.
  drive([] { return false; }, 200);
  EXPECT_EQ(statusOf(taskId), TaskStatus::processing);
  EXPECT_TRUE(waitingForDatabase(taskId));
  EXPECT_EQ(fake.requests().size(), 1u);
  EXPECT_FALSE(stored(p, "history"));

  proxy->resume();
  ASSERT_TRUE(drive([&] { return statusOf(taskId) == TaskStatus::completed; }, 600));
  EXPECT_EQ(stored(p, "history"), Value("A cough."));
  EXPECT_EQ(task(taskId)->noteUpdates(), (backend::ValueMap{{"history", "A cough."}}));
  EXPECT_FALSE(waitingForDatabase(taskId));
  // The model was asked once; the second request is the answer to its call.
  ASSERT_EQ(fake.requests().size(), 2u);
  EXPECT_EQ(lastTurn(1)["parts"][0]["functionResponse"]["response"]["response"], "Updated patient with ID: " + p);
  EXPECT_EQ(messages.texts, std::vector<std::string>{}) << "nothing failed";
}

TEST_F(AiTaskRecoveryTest, ATaskCancelledWhileItWaitsForTheDatabaseWritesNothingLater) {
  const std::string p = addPatient({{"firstName", "PAT"}, {"lastName", "ONE"}});
  startOn(p);
  fake.replyParts(Json::array({callPart("updatePatient", {{"id", p}, {"history", "Never stored."}})}));
  proxy->cutAndRefuse();
  const std::string taskId = stopIntoTask();
  ASSERT_TRUE(drive([&] { return waitingForDatabase(taskId); }));
  taskList()->cancelTask(taskId, *repo);
  ASSERT_TRUE(drive([&] { return printed("Task " + taskId + " cancelled during tool processing."); }));
  EXPECT_FALSE(waitingForDatabase(taskId));
  proxy->resume();
  ASSERT_TRUE(QTest::qWaitFor([] { return reachable(); }, 15000));
  drive([] { return false; }, 50);
  EXPECT_FALSE(stored(p, "history"));
  EXPECT_EQ(fake.requests().size(), 1u) << "the call is taken back, not answered";
  EXPECT_EQ(messages.texts, std::vector<std::string>{});

  // The chat goes on: the cancelled recording stays in it, the call nobody answered does not.
  fake.replyParts(Json::array({textPart("Next.")}));
  const std::string next = recordTaskOf(p);
  ASSERT_TRUE(drive([&] { return statusOf(next) == TaskStatus::completed; }));
  const Json& contents = fake.requests()[1].body["contents"];
  ASSERT_EQ(contents.size(), 3u);
  EXPECT_EQ(contents[1]["role"], "user");
}

TEST_F(AiTaskRecoveryTest, AWriteWhoseAnswerWasLostIsReadBackAndNotSentAgain) {
  const std::string p = addPatient({{"firstName", "PAT"}, {"lastName", "ONE"}});
  startOn(p);
  fake.replyParts(Json::array({callPart("updatePatient", {{"id", p}, {"history", "Applied once."}})}));
  fake.replyParts(Json::array({textPart("Noted.")}));
  const std::string written = "Updating patient " + p + " with data: {history";
  // The database gets the write, but its answer stays in the network.
  onLine = [&](std::string_view line) {
    if (line.starts_with(written)) proxy->holdReplies();
  };
  const std::string taskId = stopIntoTask();
  ASSERT_TRUE(drive([&] { return stored(p, "history") == Value("Applied once."); }));
  const Value updated = *stored(p, "updated");
  proxy->cutAndRefuse();
  ASSERT_TRUE(drive([&] { return waitingForDatabase(taskId); }));
  drive([] { return false; }, 50);
  proxy->resume();
  ASSERT_TRUE(drive([&] { return statusOf(taskId) == TaskStatus::completed; }, 600));
  EXPECT_TRUE(printed("Patient " + p + ": the changes whose answer was lost are stored"));
  EXPECT_EQ(linesWith(written), 1u) << "written once";
  EXPECT_EQ(stored(p, "updated"), updated);
  EXPECT_EQ(fake.requests().size(), 2u);
}

TEST_F(AiTaskRecoveryTest, ABusyOrLateModelIsAskedOnceMoreAndAFailedTaskIsToldOnce) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, const char*>> errors;  // the model's answers before a good one
    TaskStatus outcome;
    std::size_t requests;
    const char* told;  // what the physician reads; empty when nothing
  };
  const std::vector<Case> cases{
      {"busy once", {{503, "UNAVAILABLE"}}, TaskStatus::completed, 2, ""},
      {"late once", {{504, "DEADLINE_EXCEEDED"}}, TaskStatus::completed, 2, ""},
      {"busy twice",
       {{503, "UNAVAILABLE"}, {503, "UNAVAILABLE"}},
       TaskStatus::error,
       2,
       "The AI service is unavailable: the note for ONE, PAT was not made. Retry it in the task list."},
      {"over quota",
       {{429, "RESOURCE_EXHAUSTED"}},
       TaskStatus::error,
       1,
       "The AI service refused the request: the note for ONE, PAT was not made. Retry it in the task list."},
      {"refused",
       {{400, "INVALID_ARGUMENT"}},
       TaskStatus::error,
       1,
       "The AI service refused the request: the note for ONE, PAT was not made. Retry it in the task list."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = fake.requests().size();
    messages.texts.clear();
    // A patient of its own: a failed task holds its patient's later ones.
    const std::string p = addPatient({{"firstName", "PAT"}, {"lastName", "ONE"}});
    for (const auto& [code, status] : c.errors) fake.replyError(code, status, "The model service says no.");
    if (c.outcome == TaskStatus::completed) fake.replyParts(Json::array({textPart("Fine.")}));
    const std::string taskId = recordTaskOf(p);
    ASSERT_TRUE(drive([&] { return fake.requests().size() > before; }));
    if (c.requests > 1) {
      // The second request waits a moment: nothing goes before the clock moves.
      ASSERT_TRUE(QTest::qWaitFor([&] { return printed("Task " + taskId + ": the model service failed"); }, 5000));
      settle(200);
      EXPECT_EQ(fake.requests().size(), before + 1);
    }
    ASSERT_TRUE(drive([&] { return statusOf(taskId) == c.outcome; }));
    idle();
    EXPECT_EQ(fake.requests().size(), before + c.requests);
    if (std::string(c.told).empty()) {
      EXPECT_EQ(messages.texts, std::vector<std::string>{});
    } else {
      EXPECT_EQ(messages.texts, std::vector<std::string>{c.told});
    }
    EXPECT_EQ(statusOf(taskId), c.outcome);
  }
}

}  // namespace
}  // namespace zovra::app
