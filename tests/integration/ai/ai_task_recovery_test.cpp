#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/providers/message_area_key_provider.h"
#include "backend/firestore/firestore.h"
#include "integration/ai/ai_scribe_fixture.h"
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
  backend::Firestore direct{backend::FirestoreSettings{testing::FirestoreEmulator::kProjectId, firestore->host(), false}, {}};
  MessageLog messages;
  static inline std::unique_ptr<testing::TcpProxy> proxy;
};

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
