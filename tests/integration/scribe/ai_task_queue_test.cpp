/*
 * Drives the AI task queue end to end through the scribe fixture. Each recording of a patient
 * becomes a task, and the fake model answers requests with the replies scripted in order. The
 * tests then check task status, how many requests were sent, what they held, what reached the
 * patient record and what the console printed. Tasks of one patient run one after another, and a
 * failed task holds the later ones until a retry succeeds or it is cancelled. Tasks of other
 * patients run on. A subclass gives the app and the fake the same request-size limit so that older
 * media have to give way.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "integration/scribe/ai_scribe_fixture.h"

// Tasks: one patient's tasks one after another, failures that hold them, retries, cancels,
// the model's calls answered one by one, manual-edit notices, and requests kept under the limit.
namespace zovra::app {
namespace {

using backend::Value;
using backend::ValueList;
using backend::ValueMap;

// Adds a few helpers to the scribe fixture that every test here uses.
class AiTaskQueueTest : public AiScribeTest {
 protected:
  // Makes exactly one task holding one recording and returns its id, so a test can script replies
  // before calling it and then wait on that id.
  std::string recordTaskOf(const std::string& patientId) {
    startOn(patientId);
    return stopIntoTask();
  }
  // Cancels and retries go through this notifier, always passing the fixture's repository.
  std::shared_ptr<AiTasks> taskList() { return root->notifier(aiTasksProvider); }
  // Lets the queue run for a while with nothing scripted to happen.
  void idle() {
    // Five rounds of settle(60) and a 100 ms clock step move the scripted clock 500 ms in all; a
    // test calls this to show that nothing else happens, for example that no request is sent.
    for (int i = 0; i < 5; ++i) {
      settle(60);
      clock->advance(100ms);
    }
  }
};

// A failure blocks only its own patient: the second task for p waits, q's task completes, and a
// retry of the failed task runs it and then the one held behind it.
TEST_F(AiTaskQueueTest, AFailedTaskHoldsItsPatientUntilARetrySucceedsWhileOthersRunOn) {
  const std::string p = addPatient({{"firstName", "PAT"}, {"lastName", "ONE"}});
  const std::string q = addPatient({{"firstName", "QUIN"}, {"lastName", "TWO"}});
  // The first scripted reply is consumed by the first request and turns that task to error.
  fake.replyError(500, "INTERNAL", "The model fell over.");
  const std::string first = recordTaskOf(p);
  ASSERT_TRUE(drive([&] { return statusOf(first) == TaskStatus::error; }));
  EXPECT_NE(task(first)->errorMessage().value_or("").find("The model fell over."), std::string::npos);
  EXPECT_TRUE(printed("Error processing AI task: "));

  const std::string second = recordTaskOf(p);
  idle();
  EXPECT_EQ(statusOf(second), TaskStatus::pending);
  // One request in all shows the second task for p was not sent while the first stayed in error.
  EXPECT_EQ(fake.requests().size(), 1u);

  fake.replyParts(Json::array({textPart("Q's note.")}));
  const std::string other = recordTaskOf(q);
  ASSERT_TRUE(drive([&] { return statusOf(other) == TaskStatus::completed; }));
  EXPECT_EQ(statusOf(second), TaskStatus::pending);

  // A retry of what has not failed does nothing.
  taskList()->retryTask(other, *repo);
  // Retrying the held pending task does not push it past the failed one either.
  taskList()->retryTask(second, *repo);
  idle();
  // The two requests are the failed attempt and q's task.
  EXPECT_EQ(fake.requests().size(), 2u);
  EXPECT_EQ(statusOf(second), TaskStatus::pending);

  // The retried task takes the first of these two replies and the task held behind it takes the
  // second.
  fake.replyParts(Json::array({textPart("First, at last.")}));
  fake.replyParts(Json::array({textPart("Second.")}));
  taskList()->retryTask(first, *repo);
  // The status changes as soon as retryTask returns, before any drive.
  EXPECT_EQ(statusOf(first), TaskStatus::processing);
  ASSERT_TRUE(drive([&] { return statusOf(second) == TaskStatus::completed; }));
  EXPECT_EQ(task(first)->status(), TaskStatus::completed);
  EXPECT_EQ(task(first)->transcript(), "First, at last.");
  // The old error message is kept after the retry succeeds.
  EXPECT_NE(task(first)->errorMessage().value_or("").find("The model fell over."), std::string::npos);
  // The four requests are the failure, q's task, the retry and the held task.
  ASSERT_EQ(fake.requests().size(), 4u);
  // The retry sent the kept audio again, on a history without the failed attempt.
  EXPECT_EQ(fake.lastTurnMimeTypes(2), (std::vector<std::string>{"audio/wav", "image/jpeg"}));
  // The retry's request holds 2 entries and the following task's holds 4, so the history grows by
  // two entries per answered task and none for the failed attempt.
  EXPECT_EQ(fake.requests()[2].body["contents"].size(), 2u);
  EXPECT_EQ(fake.requests()[3].body["contents"].size(), 4u);
}

// Cancelling removes a task at any stage: a failed one frees its patient, a pending one is never
// sent, and one whose request is out has the reply's function call dropped.
TEST_F(AiTaskQueueTest, CancellingReleasesThePatientAndNeverLeavesACallUnanswered) {
  const std::string p = addPatient({{"firstName", "PAT"}, {"lastName", "ONE"}});
  // A failed task cancelled: the next one runs at once.
  fake.replyError(500, "INTERNAL", "down");
  const std::string failed = recordTaskOf(p);
  ASSERT_TRUE(drive([&] { return statusOf(failed) == TaskStatus::error; }));
  const std::string queued = recordTaskOf(p);
  // A pending task cancelled sends nothing when its turn comes.
  const std::string dropped = recordTaskOf(p);
  taskList()->cancelTask(dropped, *repo);
  // A cancelled task is gone from the list entirely, not kept with some cancelled status.
  EXPECT_FALSE(task(dropped));

  // The released task is cancelled while its request is out; the reply has a call.
  fake.setReplyDelay(200);
  fake.replyParts(Json::array({textPart(kTranscript), callPart("updatePatient", {{"id", p}, {"history", "Never."}})}));
  // Cancelling the failed task lets the queued one start; the drive waits for its request, the
  // second in all.
  taskList()->cancelTask(failed, *repo);
  ASSERT_TRUE(drive([&] { return fake.requests().size() == 2; }));
  taskList()->cancelTask(queued, *repo);
  ASSERT_TRUE(drive([&] { return printed("Task " + queued + " cancelled during AI request."); }));
  // The updatePatient call in the reply to the cancelled task was never applied.
  EXPECT_FALSE(read("patients/" + p).contains("history"));
  taskList()->retryTask(queued, *repo);  // gone: nothing happens

  // The chat is still valid: the next task goes through, and nobody sent the dropped one.
  fake.setReplyDelay(0);
  fake.replyParts(Json::array({textPart("Fine.")}));
  const std::string next = recordTaskOf(p);
  ASSERT_TRUE(drive([&] { return statusOf(next) == TaskStatus::completed; }));
  // Three requests in all: the failure, the cancelled queued task and this one, with nothing for
  // the dropped task.
  EXPECT_EQ(fake.requests().size(), 3u);
  EXPECT_FALSE(printed("Starting processing for task: " + dropped));
}

// One reply carries two updates. Cancelling during the first write keeps that write and applies
// none of the later calls.
TEST_F(AiTaskQueueTest, ACancelBetweenCallsKeepsWhatIsWrittenAndTakesTheRestBack) {
  const std::string p = addPatient({{"firstName", "PAT"}, {"lastName", "ONE"}});
  fake.replyParts(Json::array({callPart("updatePatient", {{"id", p}, {"history", "Written."}}),
                               callPart("updatePatient", {{"id", p}, {"assessmentAndPlan", "Not written."}})}));
  // Declared before the hook, which reads it by reference. The id is assigned before the drive
  // prints the console line that fires the hook.
  std::string taskId;
  onLine = [&](std::string_view line) {
    // The hook cancels at the console line that reports the history update, which comes before the
    // second call is handled.
    if (line.find("Updating patient " + p + " with data: {history") != std::string_view::npos) {
      taskList()->cancelTask(taskId, *repo);
    }
  };
  startOn(p);
  taskId = stopIntoTask();
  ASSERT_TRUE(drive([&] { return printed("Task " + taskId + " cancelled during tool processing."); }));
  // Clears the hook so that no later line cancels anything.
  onLine = nullptr;
  const ValueMap stored = read("patients/" + p);
  EXPECT_EQ(stored.at("history"), Value("Written."));
  // The field may be absent, or hold whatever it held before, but never the value from the second
  // call.
  EXPECT_TRUE(!stored.contains("assessmentAndPlan") || stored.at("assessmentAndPlan") != Value("Not written."));
  EXPECT_FALSE(task(taskId));

  fake.replyParts(Json::array({textPart("Next.")}));
  const std::string next = recordTaskOf(p);
  ASSERT_TRUE(drive([&] { return statusOf(next) == TaskStatus::completed; }));
  // Two requests: the cancelled task's calls were not answered with a request of their own.
  EXPECT_EQ(fake.requests().size(), 2u);
}

// A reply with a text and four calls gets four answers in call order. Only the call whose id is
// the task's patient is applied, and within it only fields of the right type; the rest are refused
// with a reason the model can read.
TEST_F(AiTaskQueueTest, EveryCallIsAnsweredAndOnlyWhatFitsIsWritten) {
  const std::string p = addPatient({{"firstName", "PAT"}, {"lastName", "ONE"}, {"mrn", "H1"}});
  const std::string other = addPatient({{"firstName", "OTTO"}, {"lastName", "THREE"}});
  fake.replyParts(Json::array({
      textPart(kTranscript),
      callPart("scheduleFollowUp", {{"days", 3}}),
      callPart("updatePatient", {{"id", other}, {"history", "Wrong patient."}}),
      callPart("updatePatient", {{"id", "ONE, PAT"}, {"history", "Wrong id."}}),  // the name read as the id
      callPart("updatePatient", {{"id", p}, {"history", "Chest pain.", }, {"ros", "not a list"}}),
  }));
  // The reply to the answers asks for one more update; its answer ends the exchange.
  fake.replyParts(Json::array({callPart("updatePatient", {{"id", p}, {"assessmentAndPlan", "Troponin."}})}));
  // Three replies, so three requests: the recording, the four answers and the answer to the
  // follow-up call.
  fake.replyParts(Json::array({textPart("Done.")}));
  const std::string taskId = recordTaskOf(p);
  ASSERT_TRUE(drive([&] { return statusOf(taskId) == TaskStatus::completed; }));

  EXPECT_EQ(task(taskId)->transcript(), kTranscript);
  // noteUpdates collects the fields applied across both rounds of the exchange, not only the
  // first.
  EXPECT_EQ(task(taskId)->noteUpdates(), (ValueMap{{"history", "Chest pain."}, {"assessmentAndPlan", "Troponin."}}));
  const ValueMap stored = read("patients/" + p);
  EXPECT_EQ(stored.at("history"), Value("Chest pain."));
  EXPECT_EQ(stored.at("assessmentAndPlan"), Value("Troponin."));
  // A field refused for its type leaves whatever was stored before.
  EXPECT_NE(stored.at("ros"), Value("not a list"));
  EXPECT_FALSE(read("patients/" + other).contains("history"));

  ASSERT_EQ(fake.requests().size(), 3u);
  // The second request's last turn carries the four functionResponse parts, in the order the calls
  // came.
  const Json answers = lastTurn(1)["parts"];
  ASSERT_EQ(answers.size(), 4u);
  EXPECT_EQ(answers[0]["functionResponse"]["name"], "scheduleFollowUp");
  // A call with no matching tool is answered with an error, not left out.
  EXPECT_TRUE(answers[0]["functionResponse"]["response"].contains("error"));
  EXPECT_NE(answers[1]["functionResponse"]["response"]["error"].get<std::string>().find(other), std::string::npos);
  EXPECT_NE(answers[2]["functionResponse"]["response"]["error"].get<std::string>().find("ONE, PAT"), std::string::npos);
  // One answer can carry both a success response and an error for the fields it refused.
  EXPECT_EQ(answers[3]["functionResponse"]["response"]["response"], "Updated patient with ID: " + p);
  EXPECT_EQ(answers[3]["functionResponse"]["response"]["error"], "Not written, wrong type: ros (needs a list of texts).");
  // The console says which call was refused and why, in key names and our own ids only.
  EXPECT_TRUE(printed("Function call updatePatient not applied: its \"id\" is not the task's patient " + p));
  // The name the model used as an id goes back only to the model; no console line contains it.
  for (const auto& line : console) EXPECT_EQ(line.find("ONE, PAT"), std::string::npos) << line;
  // The third request answers the follow-up assessmentAndPlan call.
  EXPECT_EQ(lastTurn(2)["parts"][0]["functionResponse"]["response"]["response"], "Updated patient with ID: " + p);

  // The patient's chat still works for the next task.
  fake.replyParts(Json::array({textPart("Next.")}));
  const std::string next = recordTaskOf(p);
  ASSERT_TRUE(drive([&] { return statusOf(next) == TaskStatus::completed; }));
  // The next task's request builds on the whole previous exchange, 8 entries, with no broken turn
  // in between.
  EXPECT_EQ(fake.requests()[3].body["contents"].size(), 8u);
}

// A model that keeps calling is answered for three rounds, and a fourth round of calls is dropped.
// A record edited during the exchange is reported to the model only after the exchange ends, and
// the call in its reply is dropped too.
TEST_F(AiTaskQueueTest, CallsBeyondTheLastRoundAreTakenBackAndNoticesWaitForTheExchange) {
  const std::string p = addPatient({{"firstName", "PAT"}, {"lastName", "ONE"}});
  const Json again = Json::array({callPart("updatePatient", {{"id", p}, {"procedures", "Suture."}})});
  fake.setReplyDelay(100);
  fake.replyParts(again);
  const std::string taskId = recordTaskOf(p);
  // The first request is out, delayed 100 ms, when the hand edit is made.
  ASSERT_TRUE(drive([&] { return fake.requests().size() == 1; }));
  // A hand edit while the model's calls are out waits until they are answered.
  async::startDetached(repo->updatePatientRecordSection(p, "history", "Edited by hand."));
  fake.replyParts(again);
  fake.replyParts(again);
  fake.replyParts(again);
  fake.replyParts(Json::array({textPart("Noted the edit."), callPart("updatePatient", {{"id", p}})}));
  fake.replyParts(Json::array({textPart("Next.")}));
  // The task completes after request 4 with its calls unanswered; the drive then waits for request
  // 5, the notice.
  ASSERT_TRUE(drive([&] { return statusOf(taskId) == TaskStatus::completed; }));
  ASSERT_TRUE(drive([&] { return fake.requests().size() == 5; }));
  EXPECT_TRUE(printed("further function calls left unanswered after 3 rounds"));
  // The fifth request, index 4, is the notice, and its first text names the hand edit.
  EXPECT_NE(lastTurn(4)["parts"][0]["text"].get<std::string>().find("Edited by hand."), std::string::npos);

  // The notice's reply asked for a call nobody answers: it was taken back, and the chat goes on.
  fake.setReplyDelay(0);
  const std::string next = recordTaskOf(p);
  ASSERT_TRUE(drive([&] { return statusOf(next) == TaskStatus::completed; }));
  // The dropped call did not cost the patient's chat session.
  EXPECT_FALSE(printed("No chat session found for patient ID: "));
}

// A failure to read the record before sending turns the task to error without a request. Once the
// record is readable again, a retry sends the same recording.
TEST_F(AiTaskQueueTest, ARecordThatCannotBeReadKeepsTheRecordingForARetry) {
  const std::string p = addPatient({{"firstName", "PAT"}, {"lastName", "ONE"}});
  fake.replyParts(Json::array({textPart("Opened.")}));
  const std::string opened = recordTaskOf(p);
  ASSERT_TRUE(drive([&] { return statusOf(opened) == TaskStatus::completed; }));
  // A new sign-in empties the repository's cache; the record then becomes unreadable.
  async::blockingWait(kit->auth()->signOut());
  signIn("ann-doc", "ann@example.com");
  write("patients/" + p, {{"firstName", "PAT"}, {"lastName", "ONE"}, {"pcp", "unreadable"},
                          {"attachedProviders", ValueList{uid}}});
  const std::string taskId = recordTaskOf(p);
  ASSERT_TRUE(drive([&] { return statusOf(taskId) == TaskStatus::error; }));
  // rfind with position 0 checks that the message starts with this prefix.
  EXPECT_EQ(task(taskId)->errorMessage().value_or("").rfind("Could not read the patient record: ", 0), 0u);
  // Only the first task's request was sent; the failed read sent nothing.
  EXPECT_EQ(fake.requests().size(), 1u);

  write("patients/" + p, {{"firstName", "PAT"}, {"lastName", "ONE"}, {"attachedProviders", ValueList{uid}}});
  fake.replyParts(Json::array({textPart("Sent after all.")}));
  taskList()->retryTask(taskId, *repo);
  ASSERT_TRUE(drive([&] { return statusOf(taskId) == TaskStatus::completed; }));
  // The retried request still carries the audio and the image, so the recording outlived the
  // failure.
  EXPECT_EQ(fake.lastTurnMimeTypes(1), (std::vector<std::string>{"audio/wav", "image/jpeg"}));
}

// A debug_logs document named by the task id is written only for tasks answered while the user's
// debugMode is on.
TEST_F(AiTaskQueueTest, DebugModeKeepsARecordOfEachAnsweredTask) {
  const std::string p = addPatient({{"firstName", "PAT"}, {"lastName", "ONE"}});
  fake.replyParts(Json::array({textPart("Quiet.")}));
  const std::string quiet = recordTaskOf(p);
  ASSERT_TRUE(drive([&] { return statusOf(quiet) == TaskStatus::completed; }));

  write("users/" + uid, {{"email", "ann@example.com"}, {"firstName", "Ann"}, {"lastName", "Doc"},
                         {"isApproved", true}, {"isDeveloper", false}, {"debugMode", true},
                         {"modelName", "gemini-test"}});
  // Invalidating forces userInfoProvider to read the rewritten user document; the drive waits
  // until the loaded value shows debugMode.
  root->invalidate(userInfoProvider);
  ASSERT_TRUE(drive([&] {
    const auto user = root->read(userInfoProvider);
    return !user.isLoading() && user.value() && user.value()->debugMode();
  }));
  fake.replyParts(Json::array({textPart("Logged.")}));
  const std::string logged = recordTaskOf(p);
  ASSERT_TRUE(drive([&] { return statusOf(logged) == TaskStatus::completed && exists("debug_logs/" + logged); }));
  // The task answered before debug mode was turned on left no log.
  EXPECT_FALSE(exists("debug_logs/" + quiet));
}

class AiRequestSizeTest : public AiTaskQueueTest {
 protected:
  // Room for the instruction, the tools and one second of recording (about 43 KB as base64),
  // not for two.
  std::size_t requestSizeLimit() const override { return 90'000; }
  // The fake gets the same limit as the app after the base SetUp, so any request over 90,000 bytes
  // is caught on arrival.
  void SetUp() override {
    AiTaskQueueTest::SetUp();
    fake.setRequestSizeLimit(requestSizeLimit());
  }
};

// Three one-second recordings cannot all fit under the limit. Each request keeps its own recording
// as WAV and turns the earlier ones into text placeholders, and a three-second recording is sent
// as MP3.
TEST_F(AiRequestSizeTest, OlderMediaGiveWayAndALongRecordingGoesAsMp3) {
  const std::string p = addPatient({{"firstName", "PAT"}, {"lastName", "ONE"}});
  for (int i = 0; i < 3; ++i) fake.replyParts(Json::array({textPart("Note " + std::to_string(i))}));
  for (int i = 0; i < 3; ++i) {
    const std::string taskId = recordTaskOf(p);
    ASSERT_TRUE(drive([&] { return statusOf(taskId) == TaskStatus::completed; }));
  }
  ASSERT_EQ(fake.requests().size(), 3u);
  // dump() is the serialized JSON body, the size the limit is measured against.
  for (const auto& request : fake.requests()) EXPECT_LE(request.body.dump().size(), requestSizeLimit());
  // Each task's own recording went whole; the earlier ones became placeholders.
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(fake.lastTurnMimeTypes(i)[0], "audio/wav");
  const Json& third = fake.requests()[2].body["contents"];
  EXPECT_NE(third[1]["parts"][0]["text"].get<std::string>().find("[audio/wav sent earlier"), std::string::npos);
  // Entries 1 and 3 are the earlier tasks' turns; the older placeholder carries more text after
  // its label than the newer one, which only has to start with it.
  EXPECT_EQ(third[3]["parts"][0]["text"].get<std::string>().find("[audio/wav"), 0u);

  // A recording too large on its own: a longer consultation.
  fake.replyParts(Json::array({textPart("Long one.")}));
  // Three seconds of WAV, about three times the 43 KB of base64 noted above, cannot fit under
  // 90,000 bytes even alone.
  microphone->seconds = 3;
  startOn(p);
  const std::string taskId = stopIntoTask();
  ASSERT_TRUE(drive([&] { return statusOf(taskId) == TaskStatus::completed; }));
  EXPECT_EQ(fake.lastTurnMimeTypes(3)[0], "audio/mp3");
  EXPECT_LE(fake.requests()[3].body.dump().size(), requestSizeLimit());
}

}  // namespace
}  // namespace zovra::app
