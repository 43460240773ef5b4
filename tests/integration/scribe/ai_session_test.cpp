/*
 * Integration tests that drive the AI scribe repository through its button handlers and start
 * calls, then read the results from providers, the router's location, the emulated backend, the
 * model fake's recorded requests and the printed console lines. Each test queues the fake's
 * replies before the calls that use them; the fake answers requests in the order they arrive. The
 * manual clock moves only through `drive` or `clock->advance`, so steps that wait on the clock,
 * and replies delayed with `setReplyDelay`, finish only there. Several cases start a call detached
 * and then stop or start again before it ends, to check how crossing calls resolve.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/services/audio_recorder_providers.h"
#include "integration/scribe/ai_scribe_fixture.h"

// Sessions: identification, the chat opened once per patient, pictures, and what happens when
// presses and stops cross each other.
namespace zovra::app {
namespace {

using backend::Value;
using backend::ValueList;
using backend::ValueMap;

// Adds session helpers to the scribe fixture. Each helper waits on the event loop through `drive`,
// so it returns only once the state it waits for holds or the rounds run out.
class AiSessionTest : public AiScribeTest {
 protected:
  // Queues a single model reply that calls `selectOrAddPatient` with `args`. The next
  // identification request is given this patient.
  void identifies(Json args) { fake.replyParts(Json::array({callPart("selectOrAddPatient", std::move(args))})); }

  // The WAV recording that request `index` carried first.
  QByteArray sentRecording(std::size_t index) const {
    // The first part of that request's last user turn holds the recording as base64 inline data.
    // It is decoded back to raw bytes so tests can check its length.
    return QByteArray::fromBase64(
        QByteArray::fromStdString(lastTurn(index)["parts"][0]["inlineData"]["data"].get<std::string>()));
  }

  // Starts a session from the screen and waits until it runs on a patient.
  std::string startFromScreen() {
    // A screen start: the repository takes a picture and asks the model who the patient is before
    // the session runs.
    async::startDetached(repo->initialPress());
    // Gives an empty string when no session patient appears within the drive rounds, so callers
    // comparing ids simply fail instead of throwing.
    EXPECT_TRUE(drive([&] { return sessionPatient() && !pending(); }));
    return sessionPatient().value_or("");
  }

  std::size_t patientDocuments() {
    std::size_t count = 0;
    // Counts the patients in the repository's demographics map that also exist as backend
    // documents; each `true` from `exists` adds one. Used to prove that no duplicate patient was
    // added.
    for (const auto& [id, fields] : repository->patientDemographicsMap()) count += exists("patients/" + id);
    return count;
  }
};

// A full session from a single screen press: one identification request, a second picture, a stop
// into a task, and a function call answered. The same patient is then found again twice, and the
// console is checked for patient data.
TEST_F(AiSessionTest, AScreenshotBecomesAPatientsNoteWithEveryCallAnswered) {
  identifies({{"firstName", "ANNA"}, {"lastName", "SMITH"}, {"mrn", "H100"}, {"birthdate", "1950-01-02"}});
  async::startDetached(repo->handlePositiveButtonPress());
  // The router moves to "/startAi" while identification is still under way, with the microphone
  // already recording.
  ASSERT_TRUE(drive([&] { return router->location() == "/startAi"; }));
  EXPECT_TRUE(pending());
  EXPECT_TRUE(recording());
  ASSERT_TRUE(drive([&] { return sessionPatient() && !pending(); }));
  const std::string patientId = *sessionPatient();
  EXPECT_EQ(read("patients/" + patientId).at("mrn"), Value("H100"));
  EXPECT_EQ(read("patients/" + patientId).at("birthdate"), Value("1950-01-02"));
  ASSERT_EQ(fake.requests().size(), 1u);
  EXPECT_EQ(fake.lastTurnMimeTypes(0), std::vector<std::string>{"image/jpeg"});
  // Identification forces a function call: mode "ANY" means the model may not answer with text
  // alone.
  EXPECT_EQ(fake.requests()[0].body["toolConfig"]["functionCallingConfig"]["mode"], "ANY");
  EXPECT_TRUE(printed("Started chat session for patient ID: " + patientId + ", chat: ChatSession("));

  // A second press while recording adds a picture.
  async::startDetached(repo->handlePositiveButtonPress());
  // Two pictures: the one identification used and the one added by this press.
  ASSERT_TRUE(drive([&] { return repo->sessionScreenshots().size() == 2 && !pending(); }));

  // The task's reply carries the transcript and an update with an unknown key ("shoeSize"). The
  // following "Noted." answers the function response sent after it.
  fake.replyParts(Json::array({textPart(kTranscript),
                               callPart("updatePatient", {{"id", patientId},
                                                          {"history", "Cough for three days."},
                                                          {"ros", Json::array({"No fever.", "No chest pain."})},
                                                          {"shoeSize", "44"}})}));
  fake.replyParts(Json::array({textPart("Noted.")}));
  const std::string taskId = stopIntoTask();
  EXPECT_EQ(router->location(), "/0");  // "/startAi" is left; a patient view would stay
  EXPECT_FALSE(pending());
  EXPECT_FALSE(recording());
  ASSERT_TRUE(drive([&] { return statusOf(taskId) == TaskStatus::completed; }));

  const AITask done = *task(taskId);
  EXPECT_EQ(done.patientId(), patientId);
  EXPECT_EQ(done.patientName(), "SMITH, ANNA");
  EXPECT_EQ(done.transcript(), kTranscript);
  // Only the known note fields are kept, in both the task's updates and the stored patient.
  EXPECT_EQ(done.noteUpdates(), (ValueMap{{"history", "Cough for three days."},
                                          {"ros", ValueList{Value("No fever."), Value("No chest pain.")}}}));
  EXPECT_EQ(done.screenshots()->size(), 2u);
  const ValueMap stored = read("patients/" + patientId);
  EXPECT_EQ(stored.at("history"), Value("Cough for three days."));
  EXPECT_EQ(stored.at("ros"), (Value(ValueList{Value("No fever."), Value("No chest pain.")})));
  EXPECT_FALSE(stored.contains("shoeSize"));

  // Three requests in order: identification (0), the task's message (1), and the function response
  // (2).
  ASSERT_EQ(fake.requests().size(), 3u);
  const Json& contents = fake.requests()[1].body["contents"];
  ASSERT_EQ(contents.size(), 2u);
  EXPECT_NE(contents[0]["parts"][0]["text"].get<std::string>().find(patientId), std::string::npos);  // priming
  // The task message carries the audio first, then every session picture, then a text part last.
  EXPECT_EQ(fake.lastTurnMimeTypes(1), (std::vector<std::string>{"audio/wav", "image/jpeg", "image/jpeg"}));
  EXPECT_TRUE(lastTurn(1)["parts"].back().contains("text"));
  EXPECT_EQ(lastTurn(2)["parts"], Json::parse(R"([{"functionResponse": {"name": "updatePatient",
      "response": {"response": "Updated patient with ID: )" + patientId + R"("}}}])"));

  // The same patient found again by MRN under another spelling, then by name without an MRN:
  // the chat is reused and nobody new is added.
  identifies({{"firstName", "ANN"}, {"lastName", "SMYTHE"}, {"mrn", "H100"}});
  // A different name spelling with the same MRN still matches, and the chat opened earlier is
  // reused.
  EXPECT_EQ(startFromScreen(), patientId);
  EXPECT_TRUE(printed("Reusing existing chat session for patient ID: " + patientId));
  async::blockingWait(repo->stopProcessing());
  // Without an MRN the patient is matched by name alone.
  identifies({{"firstName", "ANNA"}, {"lastName", "SMITH"}});
  EXPECT_EQ(startFromScreen(), patientId);
  async::blockingWait(repo->stopProcessing());
  EXPECT_EQ(patientDocuments(), 1u);

  // Lines carry ids and key names, never what the patient is called or said.
  for (const auto& line : console) {
    // Every identifying value and the note text are checked against each printed line, in both
    // letter cases of "cough".
    for (const char* value : {"ANNA", "SMITH", "H100", "1950-01-02", "Cough", "cough"}) {
      EXPECT_EQ(line.find(value), std::string::npos) << line;
    }
  }
}

// A stored patient with the same name but a different MRN must not match. A new patient is added
// with the MRN the model gave.
TEST_F(AiSessionTest, AnMrnOfAnotherPatientNeverPicksTheSameNamedOne) {
  const std::string other = addPatient({{"firstName", "ANNA"}, {"lastName", "SMITH"}, {"mrn", "H1"}});
  identifies({{"firstName", "ANNA"}, {"lastName", "SMITH"}, {"mrn", "H2"}});
  const std::string found = startFromScreen();
  EXPECT_NE(found, other);
  EXPECT_EQ(read("patients/" + found).at("mrn"), Value("H2"));
}

// The patient is written directly to the backend with the signed-in user among its attached
// providers, so it reaches the repository only through the patient list.
TEST_F(AiSessionTest, IdentificationSearchesTheWholeListEvenWhenNothingWatchesIt) {
  // Stored by another client: the repository knows it only from the list.
  write("patients/known", {{"firstName", "BOB"}, {"lastName", "JONES"}, {"mrn", "H7"},
                           {"attachedProviders", ValueList{uid}}, {"updatedAt", backend::Timestamp{1000, 0}}});
  identifies({{"firstName", "BOB"}, {"lastName", "JONES"}, {"mrn", "H7"}});
  EXPECT_EQ(startFromScreen(), "known");
}

TEST_F(AiSessionTest, FailuresEndTheSessionWithTheirMessage) {
  // The model's error.
  fake.replyError(503, "UNAVAILABLE", "overloaded");
  async::startDetached(repo->initialPress());
  // Each failed identification, whatever its cause, shows this single message.
  ASSERT_TRUE(drive([&] { return messageArea.currentMessage() == "No patient identified from screenshot."; }));
  // A failure ends the whole session: nothing pending, no recording, and the router back on "/0".
  EXPECT_TRUE(drive([&] { return !pending() && !recording() && router->location() == "/0"; }));
  EXPECT_TRUE(printed("Patient identification failed: "));

  // An argument that is not text.
  clock->advance(4s);
  // A number where text is expected counts as no identification.
  identifies({{"firstName", 42}});
  async::startDetached(repo->initialPress());
  ASSERT_TRUE(drive([&] { return messageArea.currentMessage() == "No patient identified from screenshot."; }));

  // No name at all, or an unidentified patient.
  for (const Json& reply : {Json::array({callPart("selectOrAddPatient", {{"mrn", "H5"}})}),
                            Json::array({callPart("unidentifiedPatient", Json::object())})}) {
    // The clock is moved on before each new start, so every start happens at a later clock time
    // than the one before.
    clock->advance(4s);
    fake.replyParts(reply);
    async::startDetached(repo->initialPress());
    ASSERT_TRUE(drive([&] { return messageArea.currentMessage() == "No patient identified from screenshot."; }));
    EXPECT_TRUE(drive([&] { return !pending() && !sessionPatient(); }));
  }

  // No picture.
  clock->advance(4s);
  // `captureScreen` gives no picture while `blank` is set, so the start fails before any model
  // request.
  screen->blank = true;
  async::startDetached(repo->initialPress());
  ASSERT_TRUE(drive([&] { return messageArea.currentMessage() == "Failed to capture screenshot."; }));
  screen->blank = false;

  // The recorder refusing twice: the session goes on without recording.
  clock->advance(4s);
  const std::string patient = addPatient({{"firstName", "CARL"}, {"lastName", "BROWN"}});
  // Both the first start and the single retry are refused, so the session runs on its patient
  // without a recording.
  microphone->refusals = 2;
  startOn(patient);
  ASSERT_TRUE(drive([&] { return messageArea.currentMessage() == "Error: Failed to start recording."; }));
  EXPECT_FALSE(recording());
  EXPECT_TRUE(printed("First attempt to start recording failed: The microphone is busy, retrying after 500ms..."));
  // The retry prints that no microphone was selected ('null') and falls back to the only listed
  // device.
  EXPECT_TRUE(printed("Retry selected mic ID: 'null'. Recording with: mic-1 (Desk microphone)"));
  async::blockingWait(repo->stopProcessing());

  // A patient that cannot be read: no chat.
  clock->advance(4s);
  // The document has only a first name and a "pcp" field; the repository cannot read it as a
  // patient, so no chat is started.
  write("patients/unreadable", {{"firstName", "FAY"}, {"pcp", "unreadable"}});
  async::startDetached(repo->startSelectedPatient("unreadable"));
  ASSERT_TRUE(drive([&] { return messageArea.currentMessage() == "Failed to start chat session for patient."; }));
  EXPECT_TRUE(drive([&] { return !pending() && !sessionPatient() && !recording(); }));
}

// The test microphone sends its one second of sound (10 chunks of 3200 bytes) and then an error
// with `reason`.
TEST_F(AiSessionTest, ARecordingCutShortIsToldAndWhatItKeptStillBecomesTheTask) {
  const std::string reason = "The connection to the audio system was lost; the recording has stopped.";
  microphone->cutShortBecause = reason;
  const std::string patient = addPatient({{"firstName", "EVE"}, {"lastName", "MOSS"}});
  startOn(patient);
  ASSERT_TRUE(drive([&] { return messageArea.currentMessage() == "The recording was interrupted: " + reason; }));
  // The interruption is shown, but the session stays in the recording state until it is stopped.
  EXPECT_TRUE(recording()) << "the physician ends the session, as always";

  fake.replyParts(Json::array({textPart(kTranscript)}));
  const std::string taskId = stopIntoTask();
  ASSERT_TRUE(drive([&] { return statusOf(taskId) == TaskStatus::completed; }));
  // `startOn` starts on a known patient, so there is no identification request; the only request
  // is the task's message.
  ASSERT_EQ(fake.requests().size(), 1u) << "the task's message alone";
  ASSERT_EQ(fake.lastTurnMimeTypes(0).front(), "audio/wav");
  const QByteArray wav =
      QByteArray::fromBase64(QByteArray::fromStdString(lastTurn(0)["parts"][0]["inlineData"]["data"].get<std::string>()));
  // 32000 bytes is the 10 × 3200 the microphone sent before the error; the test counts 44 more
  // bytes for the WAV header.
  EXPECT_EQ(wav.size(), 44 + 32000) << "the second heard before the fault";

  // A microphone test outside a session is the settings' own affair.
  const std::string unplugged = "The microphone \"Desk microphone\" was disconnected; the recording has stopped.";
  microphone->cutShortBecause = unplugged;
  // The recorder used directly, as a microphone check outside any session does.
  const auto recorder = root->read(audioRecorderProvider);
  async::blockingWait(recorder->start(std::nullopt));
  // The interruption is recorded only in the recorder's status. No session message is shown or
  // queued for it.
  ASSERT_TRUE(drive([&] { return recorder->status().interruption == unplugged; }));
  settle(100);
  EXPECT_NE(messageArea.currentMessage(), "The recording was interrupted: " + unplugged);
  EXPECT_EQ(messageArea.waitingCount(), 0u);
  async::blockingWait(recorder->stop());
}

TEST_F(AiSessionTest, PressesAndStopsThatCrossAStartDoNoHarm) {
  // Model replies are held back, so later presses arrive while the first start is still waiting on
  // the model.
  fake.setReplyDelay(150);
  // Key repeat: one identification, one new patient.
  identifies({{"firstName", "DORA"}, {"lastName", "LANE"}});
  async::startDetached(repo->initialPress());
  async::startDetached(repo->initialPress());
  // Two screen presses and a start on another patient, all before the first start has finished:
  // one identification is sent and one patient is added.
  async::startDetached(repo->startSelectedPatient("someone-else"));
  const std::string dora = [&] {
    EXPECT_TRUE(drive([&] { return sessionPatient() && !pending(); }));
    return sessionPatient().value_or("");
  }();
  EXPECT_EQ(fake.requests().size(), 1u);
  EXPECT_EQ(patientDocuments(), 1u);
  async::blockingWait(repo->stopProcessing());

  // A force stop while identifying: the late answer selects nobody and adds nobody.
  identifies({{"firstName", "EVE"}, {"lastName", "MOSS"}});
  async::startDetached(repo->initialPress());
  // Waits until the identification request has reached the model, then stops while its reply is
  // still held back.
  ASSERT_TRUE(drive([&] { return fake.requests().size() == 2; }));
  async::startDetached(repo->stopProcessing());
  EXPECT_TRUE(drive([&] { return !pending() && router->location() == "/0" && !recording(); }));
  settle(600);
  // Moving the clock lets the delayed reply arrive after the stop. It must neither select nor add
  // a patient.
  clock->advance(6s);
  settle(300);
  EXPECT_FALSE(sessionPatient());
  EXPECT_EQ(patientDocuments(), 1u);
  // ... and the next start is not blocked.
  identifies({{"firstName", "DORA"}, {"lastName", "LANE"}});
  // The name-only identification matches the patient added earlier instead of adding another.
  EXPECT_EQ(startFromScreen(), dora);


  // A picture still being taken when the session ends goes to no session.
  async::blockingWait(repo->stopProcessing());
  startOn(dora);
  // A fresh session starts with exactly the picture it was started on.
  ASSERT_EQ(repo->sessionScreenshots().size(), 1u);
  async::startDetached(repo->handlePositiveButtonPress());
  settle(50);  // the picture waits for the clock
  async::blockingWait(repo->stopProcessing());
  // The picture finishes only once the clock moves, after the session has ended. It must not land
  // in the old session or the next one.
  clock->advance(200ms);
  settle(100);
  EXPECT_TRUE(repo->sessionScreenshots().empty());
  startOn(dora);
  // The next session again starts with its own single picture, not the late one.
  EXPECT_EQ(repo->sessionScreenshots().size(), 1u);
}

// A recording is never dropped in silence: what each stop and start makes of a recording.

TEST_F(AiSessionTest, AStopWhileIdentifyingBecomesTheTaskOnceThePatientIsKnown) {
  // A known patient, so identification picks it and adds nobody. The delayed replies give time to
  // press Stop before identification ends.
  const std::string dora = addPatient({{"firstName", "DORA"}, {"lastName", "LANE"}});
  fake.setReplyDelay(150);
  identifies({{"firstName", "DORA"}, {"lastName", "LANE"}});
  fake.replyParts(Json::array({textPart(kTranscript)}));
  async::startDetached(repo->initialPress());
  ASSERT_TRUE(drive([&] { return fake.requests().size() == 1; }));  // the picture is with the model
  async::startDetached(repo->handleNegativeButtonPress());
  EXPECT_FALSE(recording()) << "the recording stops when Stop is pressed";
  // The second Stop does not start a separate stop; it waits for the first one to finish.
  async::startDetached(repo->handleNegativeButtonPress());  // pressed twice: the second waits with the first
  EXPECT_TRUE(pending()) << "identification goes on";

  // Once identification ends, the recording stopped earlier becomes a task on the identified
  // patient and is sent to the model.
  ASSERT_TRUE(drive([&] { return tasks().size() == 1 && statusOf(tasks().front().id()) == TaskStatus::completed; }));
  const AITask made = tasks().front();
  EXPECT_EQ(made.patientId(), dora);
  EXPECT_EQ(made.transcript(), kTranscript);
  EXPECT_EQ(made.screenshots()->size(), 1u) << "the picture the patient was identified on";
  ASSERT_EQ(fake.requests().size(), 2u);
  EXPECT_EQ(fake.lastTurnMimeTypes(1), (std::vector<std::string>{"audio/wav", "image/jpeg"}));
  EXPECT_EQ(sentRecording(1).size(), 44 + 32000) << "the second heard before Stop";
  // The session ended as Stop ends one, on the patient's view.
  EXPECT_FALSE(sessionPatient());
  EXPECT_FALSE(pending());
  EXPECT_FALSE(recording());
  // A stop that ends in a task leaves the router on the patient's own view, not "/0".
  EXPECT_EQ(router->location(), "/" + dora);
  EXPECT_EQ(patientDocuments(), 1u);

  // Nobody identified: the recording is not kept, and the physician is told so.
  fake.replyParts(Json::array({callPart("unidentifiedPatient", Json::object())}));
  async::startDetached(repo->initialPress());
  ASSERT_TRUE(drive([&] { return fake.requests().size() == 3; }));
  async::startDetached(repo->handleNegativeButtonPress());
  ASSERT_TRUE(drive([&] { return messageArea.currentMessage() == "No patient identified from screenshot."; }));
  // With no patient identified, the recording is dropped and the physician is told, after the
  // identification failure message.
  ASSERT_TRUE(drive([&] { return messageArea.currentMessage() == FirebaseAIRepository::kRecordingNotKept; }));
  EXPECT_EQ(router->location(), "/0");
  EXPECT_EQ(tasks().size(), 1u);

  // Stopped before the picture was even taken: no picture, nothing kept, and said so too.
  screen->blank = true;
  async::startDetached(repo->initialPress());
  // With a blank screen, the recording has begun before the capture fails; Stop is pressed while
  // it runs.
  ASSERT_TRUE(drive([&] { return recording(); }));
  async::startDetached(repo->handleNegativeButtonPress());
  ASSERT_TRUE(drive([&] { return messageArea.currentMessage() == "Failed to capture screenshot."; }));
  ASSERT_TRUE(drive([&] { return messageArea.currentMessage() == FirebaseAIRepository::kRecordingNotKept; }));
  EXPECT_EQ(tasks().size(), 1u);
  EXPECT_FALSE(pending());
}

TEST_F(AiSessionTest, ANewStartDuringARecordingFirstMakesItATask) {
  const std::string eve = addPatient({{"firstName", "EVE"}, {"lastName", "MOSS"}});
  // Every task's message gets a transcript; the identification gets Eve.
  const auto answers = [](const peers::GenerateContentFake::Request& request) {
    const Json parts = request.body.contains("toolConfig")
                           ? Json::array({callPart("selectOrAddPatient", {{"firstName", "EVE"}, {"lastName", "MOSS"}})})
                           : Json::array({textPart(kTranscript)});
    return Json{{"candidates", {{{"content", {{"role", "model"}, {"parts", parts}}}, {"finishReason", "STOP"}}}}};
  };
  for (int i = 0; i < 4; ++i) fake.replyWith(answers);

  // Start on the current patient, pressed again on the same patient while it records.
  startOn(eve);
  async::startDetached(repo->handlePositiveButtonPress());
  ASSERT_TRUE(drive([&] { return repo->sessionScreenshots().size() == 2 && !pending(); }));
  // A start on the same patient while recording turns the running recording into a task first. It
  // then opens a new session that records again.
  async::startDetached(repo->startSelectedPatient(eve));
  ASSERT_TRUE(drive([&] { return tasks().size() == 1 && sessionPatient() == eve && !pending() && recording(); }));
  EXPECT_EQ(repo->sessionScreenshots().size(), 1u) << "the new session has its own first picture";
  const std::string first = tasks().front().id();
  ASSERT_TRUE(drive([&] { return statusOf(first) == TaskStatus::completed; }));
  EXPECT_EQ(task(first)->patientId(), eve);
  EXPECT_EQ(task(first)->screenshots()->size(), 2u);
  // Request 0 is the first task's message, since `startOn` sent no identification. It carries the
  // recording and both pictures.
  EXPECT_EQ(fake.lastTurnMimeTypes(0), (std::vector<std::string>{"audio/wav", "image/jpeg", "image/jpeg"}));
  EXPECT_EQ(sentRecording(0).size(), 44 + 32000);

  // A start from the screen during that recording: the same.
  async::startDetached(repo->initialPress());
  // A screen press during a recording also closes that recording into a task before identifying.
  // This brings the total to two task messages and one identification.
  ASSERT_TRUE(drive([&] { return tasks().size() == 2 && sessionPatient() == eve && !pending(); }));
  const std::string second = tasks().front().id();
  ASSERT_TRUE(drive([&] { return statusOf(second) == TaskStatus::completed; }));
  EXPECT_EQ(task(second)->screenshots()->size(), 1u);
  EXPECT_EQ(fake.requests().size(), 3u) << "two task messages and one identification";

  // The last recording ends as usual.
  const std::string third = stopIntoTask();
  ASSERT_TRUE(drive([&] { return statusOf(third) == TaskStatus::completed; }));
  EXPECT_EQ(tasks().size(), 3u);
}

TEST_F(AiSessionTest, TwoStopsInOneBatchMakeOneTaskWithTheWholeRecording) {
  const std::string fay = addPatient({{"firstName", "FAY"}, {"lastName", "HOLT"}});
  startOn(fay);
  async::startDetached(repo->handlePositiveButtonPress());
  ASSERT_TRUE(drive([&] { return repo->sessionScreenshots().size() == 2 && !pending(); }));
  fake.replyParts(Json::array({textPart(kTranscript), callPart("updatePatient", {{"id", fay}, {"history", "Cough."}})}));
  fake.replyParts(Json::array({textPart("Noted.")}));

  // The first Stop changes state at once, before any await returns, so a second press in the same
  // batch sees the session already stopped.
  async::startDetached(repo->handleNegativeButtonPress());
  EXPECT_FALSE(recording()) << "a press from now on finds the session stopped";
  EXPECT_FALSE(sessionPatient());
  async::startDetached(repo->handleNegativeButtonPress());
  // The wait for settle lets any second task appear, if one were made. Only one is expected,
  // holding both pictures and the whole second of sound.
  ASSERT_TRUE(drive([&] { return !tasks().empty() && statusOf(tasks().front().id()) == TaskStatus::completed; }));
  settle(200);
  ASSERT_EQ(tasks().size(), 1u);
  EXPECT_EQ(tasks().front().screenshots()->size(), 2u);
  EXPECT_EQ(tasks().front().noteUpdates(), (ValueMap{{"history", "Cough."}}));
  ASSERT_EQ(fake.requests().size(), 2u);
  EXPECT_EQ(fake.lastTurnMimeTypes(0), (std::vector<std::string>{"audio/wav", "image/jpeg", "image/jpeg"}));
  EXPECT_EQ(sentRecording(0).size(), 44 + 32000);
  EXPECT_EQ(read("patients/" + fay).at("history"), Value("Cough."));
}

}  // namespace
}  // namespace zovra::app
