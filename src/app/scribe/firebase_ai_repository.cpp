/*
 * Runs the session side of the AI scribe. A press ends any running recording, begins a numbered
 * session, navigates, starts the recorder, keeps a first screenshot, has the model identify or add
 * the patient, and opens that patient's chat. Every start and end increments _session, and each
 * step rechecks ended(session) after an await, so work of a replaced session drops its results.
 * _starting turns away a second start until the chat is open. A Stop that comes before
 * identification is kept in _earlyStop and becomes a task once the patient is found.
 */
#include "app/scribe/firebase_ai_repository.h"

#include <exception>
#include <utility>

#include "app/providers/ai_session_flags.h"
#include "app/providers/ai_tasks.h"
#include "app/providers/app_router_provider.h"
#include "app/providers/recent_tasks.h"
#include "app/providers/tasks_awaiting_database.h"
#include "app/providers/user_info_provider.h"
#include "app/repositories/firebase_storage_repository.h"
#include "app/scribe/ai/ai_tools.h"
#include "app/scribe/ai/identification_request.h"
#include "app/scribe/ai/patient_match.h"
#include "app/scribe/ai/session_texts.h"
#include "app/scribe/model_provider.h"
#include "app/services/audio_recorder_providers.h"
#include "app/services/device_preferences_providers.h"
#include "app/services/recording_status.h"
#include "app/services/screenshot_controller.h"
#include "app/services/snackbar_message_provider.h"
#include "async/detached.h"
#include "async/scheduler.h"
#include "console/console.h"
#include "routing/router.h"

// The session half: starting, running and ending a session, and opening the patients' chats.
namespace zovra::app {

using console::printLine;

namespace {

// Called only inside catch blocks, where std::current_exception gives the exception being handled.
std::string errorText() { return async::errorText(std::current_exception()); }

// An argument of selectOrAddPatient: none when absent or null; anything but text is refused.
std::optional<std::string> textArgument(const genai::Json& args, const std::string& key) {
  const auto found = args.find(key);
  if (found == args.end() || found->is_null()) return std::nullopt;
  // The throw leaves selectOrAddPatient and identify; initialPress catches it as a failed
  // identification, so no patient is selected and the session ends with a message.
  if (!found->is_string()) throw std::invalid_argument("The argument \"" + key + "\" of selectOrAddPatient is not text");
  return found->get<std::string>();
}

// A console line tells whether a value was read, never the value.
std::string presence(const std::optional<std::string>& value) {
  // An absent value logs "null", an empty string logs "(empty)" and anything else logs "(given)";
  // for example, an MRN of "" logs "(empty)".
  if (!value) return "null";
  return value->empty() ? "(empty)" : "(given)";
}

}  // namespace

// Each member captures a copy of ref, so every call reads its provider at the moment of use.
FirebaseAIRepository::Dependencies FirebaseAIRepository::dependenciesOf(state::Ref ref) {
  return {
      .recorder = [ref] { return ref.read(audioRecorderProvider); },
      .chosenMicrophoneId = [ref] { return ref.read(selectedMicrophoneIdProvider); },
      .followRecordingStatus =
          [ref](std::function<void(const RecordingStatus&, const RecordingStatus&)> listener) {
            ref.listen(recordingStatusProvider, std::move(listener));
          },
      .screenshots = [ref] { return ref.notifier(screenshotControllerProvider); },
      .model = [ref] { return ref.readFuture(modelProvider); },
      .storage = [ref] { return ref.read(storageRepositoryProvider); },
      .pending = [ref] { return ref.notifier(aiIsPendingProvider); },
      .recording = [ref] { return ref.notifier(aiIsRecordingProvider); },
      .sessionPatient = [ref] { return ref.notifier(aISelectedPatientIdProvider); },
      .tasks = [ref] { return ref.notifier(aiTasksProvider); },
      .recentTasks = [ref] { return ref.read(recentTasksProvider); },
      .tasksAwaitingDatabase = [ref] { return ref.notifier(tasksAwaitingDatabaseProvider); },
      .debugMode =
          [ref] {
            // An absent user record gives false rather than an error.
            const auto user = ref.read(userInfoProvider).value();
            return user && user->debugMode();
          },
      .router = [ref] { return ref.read(appRouterProvider); },
      .showMessage = [ref](const std::string& message) { ref.read(snackbarMessageProvider)->setMessage(message); },
  };
}

// Built through make_shared because the coroutines below call shared_from_this, which needs the
// object to be owned by a shared_ptr.
std::shared_ptr<FirebaseAIRepository> FirebaseAIRepository::create(Dependencies dependencies,
                                                                   std::size_t requestSizeLimit) {
  return std::make_shared<FirebaseAIRepository>(std::move(dependencies), requestSizeLimit);
}

FirebaseAIRepository::FirebaseAIRepository(Dependencies dependencies, std::size_t requestSizeLimit)
    : _dependencies(std::move(dependencies)), _requestSizeLimit(requestSizeLimit) {
  // A recording the microphone or the audio system cut short keeps what came before; the
  // physician should know that the rest of the consultation is not being heard.
  _dependencies.followRecordingStatus([this](const RecordingStatus& before, const RecordingStatus& now) {
    // Only a new reason is reported. The same interruption seen again in a later status change
    // stays silent, and so does any interruption while no recording runs.
    if (now.interruption && now.interruption != before.interruption && isRecording()) {
      // For example, a reason of "device removed" shows "The recording was interrupted: device
      // removed".
      showMessage(std::string(kRecordingInterrupted) + *now.interruption);
    }
  });
}

// While recording, the press adds a picture to the session; otherwise it starts a new session that
// identifies the patient on screen.
QCoro::Task<void> FirebaseAIRepository::handlePositiveButtonPress() {
  if (isRecording()) {
    co_await sendScreenshot();
  } else {
    co_await initialPress();
  }
}

// While recording, the recording is handed to a task. After an early Stop that still waits for its
// patient, nothing happens. In every other case the session is reset without waiting.
QCoro::Task<void> FirebaseAIRepository::handleNegativeButtonPress() {
  if (isRecording()) {
    co_await stopRecordingAndProcess();
  } else if (stoppedEarly(_session)) {
    // Ending the session now would lose the recording that waits for its patient.
    printLine("Stop was pressed already; the task is made once the patient is identified.");
  } else {
    // Detached so that the press returns at once; stopProcessing increments _session before its
    // first await, so the reset takes effect immediately.
    async::startDetached(stopProcessing());
  }
}

// A new start first makes the running recording a task, as Stop would; false when another
// start has begun meanwhile.
QCoro::Task<bool> FirebaseAIRepository::runningRecordingHandedOver() {
  // Nothing needs handing over when nothing is recording or no patient is known; a recording
  // without a patient is stopped later by enterSession.
  if (!isRecording() || !selectedPatientId()) co_return true;
  // Keeps the object alive across the awaits that follow; every coroutine here takes this
  // reference for the same reason.
  auto self = shared_from_this();
  co_await stopRecordingAndProcess();
  // The stop clears _starting and the recording flag at once, so a press during the await can
  // begin its own session and set _starting again; this start then gives way.
  co_return !_starting;
}

// Returns the number that later steps compare against _session to learn whether their session
// still runs.
std::uint64_t FirebaseAIRepository::beginSession() {
  _starting = true;
  // Nothing of an earlier session goes with this one: not its pictures, not its patient.
  _sessionScreenshots.clear();
  if (selectedPatientId()) clearPatientId();
  // Pre-increment, so the first session after construction is 1, because _session starts at 0.
  return ++_session;
}

void FirebaseAIRepository::endSession() {
  // The message comes before stopProcessing, because closeSession resets _earlyStop and the loss
  // could no longer be seen afterwards.
  if (stoppedEarly(_session)) showMessage(kRecordingNotKept);
  async::startDetached(stopProcessing());
}

void FirebaseAIRepository::releaseStart(std::uint64_t session) {
  // An end of the session has released it already, and a newer start may hold it now.
  if (!ended(session)) _starting = false;
}

QCoro::Task<void> FirebaseAIRepository::initialPress() {
  if (_starting) co_return;  // a held or repeating key must not identify twice or add two patients
  auto self = shared_from_this();
  if (!co_await runningRecordingHandedOver()) co_return;
  const auto session = beginSession();
  try {
    // False when a newer start or an end replaced this session while the previous recording was
    // stopping.
    if (!co_await enterSession(session, "/startAi")) co_return;
    // Detached so that the one-second wait below runs while the recorder starts.
    async::startDetached(startRecording());
    co_await async::scheduler().delay(kFirstPictureDelay);
    // Stop or another start may have ended the session during the wait; the check then prevents a
    // picture from being taken for it.
    if (ended(session)) co_return;
    const auto screenshot = co_await keepFirstPicture(session);
    if (!screenshot) co_return;
    try {
      co_await identify(*screenshot, session);
    } catch (...) {
      printLine("Patient identification failed: " + errorText());
    }
    if (ended(session)) co_return;
    const auto patientId = selectedPatientId();
    // No patient was matched or added, so the session ends; if a recording was stopped early,
    // endSession also says it was lost.
    if (!patientId) {
      showMessage("No patient identified from screenshot.");
      endSession();
      co_return;
    }
    // Stop came while identification ran, so the stopped recording becomes the identified
    // patient's task instead of a live chat being opened.
    if (stoppedEarly(session)) {
      co_await taskFromEarlyStop(*patientId);
      co_return;
    }
    co_await openSessionChat(*patientId, session);
    // The start is released only after the chat is open, so presses during the chat lookup are
    // still turned away.
    releaseStart(session);
  } catch (...) {
    printLine("The AI session could not start: " + errorText());
    // The session ends only if it is still the current one, so a late failure never closes a newer
    // session.
    if (!ended(session)) endSession();
  }
}

// Starts a session for a patient already chosen: there is no identification step, and the patient
// is set right after navigating to that patient's route.
QCoro::Task<void> FirebaseAIRepository::startSelectedPatient(std::string patientId) {
  if (_starting) co_return;
  auto self = shared_from_this();
  if (!co_await runningRecordingHandedOver()) co_return;
  const auto session = beginSession();
  try {
    if (!co_await enterSession(session, "/" + patientId)) co_return;
    setPatientId(patientId);
    async::startDetached(startRecording());
    // The first picture is only kept for the task; a failed capture ends the session.
    if (!co_await keepFirstPicture(session)) co_return;
    co_await openSessionChat(patientId, session);
    releaseStart(session);
  } catch (...) {
    printLine("The AI session could not start: " + errorText());
    if (!ended(session)) endSession();
  }
}

QCoro::Task<bool> FirebaseAIRepository::enterSession(std::uint64_t session, std::string location) {
  auto self = shared_from_this();
  co_await stopRecording();  // a recording with a patient has become its task already
  if (ended(session)) co_return false;
  // Pending stays true until openSessionChat obtains a chat or the session ends.
  setPending(true);
  navigate(location);
  co_return true;
}

QCoro::Task<std::optional<QByteArray>> FirebaseAIRepository::keepFirstPicture(std::uint64_t session) {
  auto self = shared_from_this();
  std::optional<QByteArray> screenshot = co_await takeScreenshot();
  if (ended(session)) co_return std::nullopt;  // a picture taken for a session that has ended belongs to none
  if (!screenshot) {
    showMessage("Failed to capture screenshot.");
    endSession();
    co_return std::nullopt;
  }
  // Collected so that the task made when the recording stops carries the pictures;
  // taskFromEarlyStop copies them for the same purpose.
  _sessionScreenshots.push_back(*screenshot);
  co_return screenshot;
}

QCoro::Task<void> FirebaseAIRepository::openSessionChat(std::string patientId, std::uint64_t session) {
  auto self = shared_from_this();
  // getChat may wait for another opening of the same chat, so the session is rechecked after it
  // returns.
  const auto chat = co_await getChat(patientId);
  if (ended(session)) co_return;
  printLine("Started chat session for patient ID: " + patientId + ", chat: " + (chat ? chat->toString() : "null"));
  // Pending is cleared only when a chat was obtained; a null chat ends the session with a message.
  if (chat) {
    setPending(false);
  } else {
    showMessage("Failed to start chat session for patient.");
    endSession();
  }
}

QCoro::Task<void> FirebaseAIRepository::sendScreenshot() {
  // Without a patient nothing happens, so presses during identification add no pictures.
  if (!selectedPatientId()) co_return;
  auto self = shared_from_this();
  // Taken before the await so that a Stop during the capture is detected afterwards.
  const auto session = _session;
  setPending(true);
  const auto screenshot = co_await takeScreenshot();
  if (ended(session)) co_return;  // Stop ran while the picture was taken: it belongs to no session
  if (screenshot) {
    _sessionScreenshots.push_back(*screenshot);
  } else {
    printLine("Failed to capture screenshot.");
  }
  // Reached only while the session still runs; for an ended session, closeSession has already
  // cleared pending.
  setPending(false);
}

QCoro::Task<void> FirebaseAIRepository::stopProcessing() {
  auto self = shared_from_this();
  co_await closeSession();  // the recording is dropped
}

QCoro::Task<std::optional<QByteArray>> FirebaseAIRepository::closeSession() {
  auto self = shared_from_this();
  printLine("Resetting active selection and recording.");
  // Incremented before any await, so every step still in flight for the old session sees ended()
  // and stops.
  ++_session;
  _starting = false;
  // Resetting _earlyStop loses an early-stopped recording unless taskFromEarlyStop already holds
  // its own pointer to it.
  _earlyStop.reset();
  _sessionScreenshots.clear();
  clearPatientId();
  setPending(false);
  // Only the identification route is replaced with "/0"; a session on a patient's own route stays
  // on that route.
  if (currentLocation().find("startAi") != std::string::npos) navigate("/0");
  // The caller receives the recording; stopProcessing discards it.
  co_return co_await stopRecording();
}

// Stop before the patient is known. While identification runs, the recording stops now and
// waits for the patient; without one to wait for, it has nowhere to go.
QCoro::Task<void> FirebaseAIRepository::stopBeforePatientKnown() {
  auto self = shared_from_this();
  // With no start running, no identification will name a patient, so the recording is discarded;
  // the message appears only if the recorder returned bytes.
  if (!_starting) {
    printLine("Error: No patient selected to associate recording with.");
    if (co_await stopRecording()) showMessage(kRecordingNotKept);
    co_return;
  }
  printLine("Recording stopped while the patient is being identified; the task follows once the patient is known.");
  auto early = std::make_shared<EarlyStop>();
  early->session = _session;
  // Stored before the await, so if identification finishes first, taskFromEarlyStop finds this
  // entry and waits for the audio.
  _earlyStop = early;
  early->audio = co_await stopRecording();
  // Completed only after the audio is stored, so the waiter in taskFromEarlyStop reads a filled
  // value.
  early->stopped->complete();
}

// Identification has found the patient of a recording stopped early: the session ends as
// Stop would have ended it, on that patient's view.
QCoro::Task<void> FirebaseAIRepository::taskFromEarlyStop(std::string patientId) {
  auto self = shared_from_this();
  // Both copies are taken before stopProcessing resets _earlyStop and clears the session's
  // pictures.
  const auto early = _earlyStop;
  std::vector<QByteArray> screenshots = _sessionScreenshots;
  // Moving to the patient's route first means closeSession finds no "startAi" and leaves the view
  // on this patient.
  navigate("/" + patientId);
  async::startDetached(stopProcessing());
  auto stopped = early->stopped->wait();
  // The recorder may still be stopping in stopBeforePatientKnown; the task is made only once the
  // audio is in.
  co_await stopped;
  co_await makeTask(std::move(patientId), std::move(early->audio), std::move(screenshots));
}

QCoro::Task<void> FirebaseAIRepository::startRecording() {
  auto self = shared_from_this();
  // Captured so that after the retry delay the code can tell whether the session was replaced.
  const auto session = _session;
  setRecording(true);
  printLine("Starting recording.");
  try {
    // A first success returns at once; a failure falls through to one retry.
    co_await startRecorder(false);
    co_return;
  } catch (...) {
    printLine("First attempt to start recording failed: " + errorText() + ", retrying after 500ms...");
  }
  // Waits kRecorderRetryDelay, which is 500 ms, before the single retry.
  co_await async::scheduler().delay(kRecorderRetryDelay);
  // Stopped meanwhile: the microphone stays closed.
  if (ended(session) || !isRecording()) co_return;
  try {
    co_await startRecorder(true);
  } catch (...) {
    const std::string error = errorText();
    // The flag is cleared so that the screens and later presses do not treat a recorder that never
    // started as recording.
    setRecording(false);
    showMessage("Error: Failed to start recording.");
    printLine("Failed to start recording: " + error);
  }
}

QCoro::Task<void> FirebaseAIRepository::startRecorder(bool retry) {
  auto self = shared_from_this();
  const std::optional<std::string> savedId = _dependencies.chosenMicrophoneId();
  const auto recorder = _dependencies.recorder();
  const auto devices = co_await recorder->getMicrophones();
  std::optional<plugins::InputDevice> device;
  // Uses the saved microphone if it is still listed, and otherwise the first one listed. For
  // example, a saved "mic-2" with devices [mic-1, mic-3] records with mic-1; with no devices,
  // device stays empty.
  for (const auto& candidate : devices) {
    if (savedId && candidate.id == *savedId) {
      device = candidate;
      break;
    }
  }
  if (!device && !devices.empty()) device = devices.front();
  printLine(std::string(retry ? "Retry selected mic ID: '" : "Selected mic ID: '") + savedId.value_or("null") +
            "'. Recording with: " + (device ? device->id : "null") + " (" + (device ? device->label : "null") + ")");
  co_await recorder->start(device);
}

QCoro::Task<std::optional<QByteArray>> FirebaseAIRepository::stopRecording() {
  auto self = shared_from_this();
  // At once, not once the recorder has stopped: a press meanwhile finds the recording stopped.
  setRecording(false);
  std::optional<QByteArray> bytes;
  try {
    // A failing recorder leaves bytes empty instead of failing the stop, so callers always get a
    // result.
    bytes = co_await _dependencies.recorder()->stop();
  } catch (...) {
    printLine("The recorder did not stop cleanly: " + errorText());
  }
  printLine("Recording stopped");
  co_return bytes;
}

QCoro::Task<std::optional<QByteArray>> FirebaseAIRepository::takeScreenshot() {
  auto self = shared_from_this();
  try {
    // Any capture failure becomes none; callers treat none as a failed screenshot.
    co_return co_await _dependencies.screenshots()->takeScreenshot();
  } catch (...) {
    printLine("The screenshot failed: " + errorText());
  }
  co_return std::nullopt;
}

QCoro::Task<std::shared_ptr<genai::ChatSession>> FirebaseAIRepository::getChat(std::string patientId) {
  auto self = shared_from_this();
  // Loops because an opening that was waited for may have failed, leaving neither a session nor an
  // opening, and this call then opens the chat itself.
  for (;;) {
    if (const auto found = _chatSessions.find(patientId); found != _chatSessions.end()) {
      printLine("Reusing existing chat session for patient ID: " + patientId);
      // A copy: QCoro moves what co_return names, and the map keeps the session.
      std::shared_ptr<genai::ChatSession> chat = found->second;
      co_return chat;
    }
    const auto opening = _chatOpenings.find(patientId);
    if (opening == _chatOpenings.end()) break;
    // Another need is opening this chat: a second one would split the patient's conversation.
    auto opened = opening->second->wait();
    co_await opened;
  }
  printLine("Starting new chat session for patient ID: " + patientId);
  // Registered before the first await so that a concurrent getChat for the same patient waits
  // instead of opening a second chat.
  const auto opened = async::Completion::create();
  _chatOpenings[patientId] = opened;
  std::shared_ptr<genai::ChatSession> chat;
  try {
    const Patient patient = co_await _dependencies.storage()->getPatientData(patientId);
    const genai::GenerativeModel model = co_await _dependencies.model();
    // The chat begins with a priming history built from the patient's stored data.
    chat = model.startChat(ai::chatPrimingHistory(patient));
    _chatSessions[patientId] = chat;
  } catch (...) {
    printLine("No chat session could be opened for patient ID: " + patientId + ": " + errorText());
  }
  // Erased before completing, so woken waiters loop and find either the cached session or no
  // opening, in which case they open the chat themselves.
  _chatOpenings.erase(patientId);
  opened->complete();
  co_return chat;
}

QCoro::Task<void> FirebaseAIRepository::identifyOrAddFocusedPatient(QByteArray screenshot) {
  // Uses the current session, so the outcome is dropped only if that session ends meanwhile.
  return identify(std::move(screenshot), _session);
}

QCoro::Task<void> FirebaseAIRepository::identify(QByteArray screenshot, std::uint64_t session) {
  auto self = shared_from_this();
  printLine("Tool 1: selectOrAddPatient");
  printLine("Tool 2: unidentifiedPatient");
  printLine("Tool 1 JSON: " + ai::selectOrAddPatientTool().toJson().dump());
  printLine("Tool 2 JSON: " + ai::unidentifiedPatientTool().toJson().dump());
  const genai::GenerativeModel model = co_await _dependencies.model();
  std::vector<genai::Content> contents = ai::identificationRequestContents(screenshot);
  const auto response = co_await model.generateContent(std::move(contents), ai::identificationRequestOptions());
  // Only the first recognised call is acted on, and unknown calls are logged and skipped. A reply
  // with no recognised call selects nobody.
  for (const auto& call : response.functionCalls()) {
    if (call.name == "selectOrAddPatient") {
      co_await selectOrAddPatient(call.args, session);
      co_return;
    }
    if (call.name == "unidentifiedPatient") {
      printLine("AI could not identify a patient from the screenshot.");
      co_return;
    }
    printLine("Unknown function call: " + call.name);
  }
}

QCoro::Task<void> FirebaseAIRepository::selectOrAddPatient(genai::Json args, std::uint64_t session) {
  auto self = shared_from_this();
  printLine("select or add patient called");
  const auto firstName = textArgument(args, "firstName");
  const auto lastName = textArgument(args, "lastName");
  const auto mrn = textArgument(args, "mrn");
  const auto birthdate = textArgument(args, "birthdate");
  const auto phone = textArgument(args, "phone");
  const auto pcp = textArgument(args, "pcp");
  // At least one name part is needed; either one alone is enough to match against or add.
  if (!firstName && !lastName) {
    printLine("No name provided for new patient.");
    co_return;
  }
  // For example, a last name "Doe" with no first name gives "Doe, null", and that text is what the
  // name matching uses.
  const std::string nameText = lastName.value_or("null") + ", " + firstName.value_or("null");

  // Waits for the patient list, or for at most kPatientListWait, so that matching sees as many
  // cached patients as possible.
  co_await patientListLoaded();
  if (ended(session)) co_return;
  // Read after the wait, so the demographics include whatever the list delivered.
  const PatientDemographics demographics = _dependencies.storage()->patientDemographicsMap();
  printLine("mrn: " + presence(mrn));
  printLine("name: " + presence(nameText));
  if (const auto found = ai::findMatchingPatient(demographics, mrn, nameText)) {
    printLine("Found existing patient with ID: " + *found);
    setPatientId(*found);
    co_return;
  }

  printLine("No existing patient found, foundKey is null");
  // Missing name parts are written as null values; the other fields are written only when the
  // model gave them.
  backend::ValueMap fields{{"firstName", firstName ? backend::Value(*firstName) : backend::Value()},
                           {"lastName", lastName ? backend::Value(*lastName) : backend::Value()}};
  if (mrn) fields["mrn"] = *mrn;
  if (birthdate) fields["birthdate"] = *birthdate;
  if (phone) fields["phone"] = *phone;
  if (pcp) fields["pcp"] = *pcp;
  const backend::DocumentReference added = co_await _dependencies.storage()->addNewPatient(std::move(fields));
  printLine("Added new patient with ID: " + added.id());
  // A force stop meanwhile: the patient exists, but the ended session selects nobody.
  if (ended(session)) co_return;
  setPatientId(added.id());
}

QCoro::Task<void> FirebaseAIRepository::patientListLoaded() {
  auto self = shared_from_this();
  // Only cached patients are searched; in strip mode nothing else may be listening to the
  // list, so this wait has a subscription of its own, and gives up after a while.
  const auto loaded = async::Completion::create();
  // The wait ends at whichever comes first: the first list value, an error, or the time limit. The
  // subscription and the timer are held only until this coroutine returns.
  const auto subscription = _dependencies.storage()->allPatients().subscribe([loaded](const auto&) { loaded->complete(); },
                                                               [loaded](std::exception_ptr) { loaded->complete(); });
  const auto timeLimit = async::scheduler().callAfter(kPatientListWait, [loaded] { loaded->complete(); });
  auto waiting = loaded->wait();
  co_await waiting;
}

// Read from the shared flag each time, so the scribe and the screens never disagree about whether
// a recording runs.
bool FirebaseAIRepository::isRecording() const { return _dependencies.recording()->state(); }

std::optional<std::string> FirebaseAIRepository::selectedPatientId() const {
  return _dependencies.sessionPatient()->state();
}

// The flags are set where the session moves on; failing to set one must not stop the move.
template <typename Change>
void FirebaseAIRepository::setFlag(Change change) const {
  try {
    change();
  } catch (...) {
    printLine("A session flag could not be set: " + errorText());
  }
}

// Each setter goes through setFlag, so a failed state write is logged instead of stopping the
// session step.
void FirebaseAIRepository::setPending(bool pending) const {
  setFlag([&] { _dependencies.pending()->set(pending); });
}

void FirebaseAIRepository::setRecording(bool recording) const {
  setFlag([&] { _dependencies.recording()->set(recording); });
}

void FirebaseAIRepository::setPatientId(const std::string& id) const {
  setFlag([&] { _dependencies.sessionPatient()->setPatientId(id); });
}

void FirebaseAIRepository::clearPatientId() const {
  setFlag([&] { _dependencies.sessionPatient()->clearPatientId(); });
}

// A failure goes to the console, because the message area may not be bound yet.
void FirebaseAIRepository::showMessage(const std::string& message) const {
  try {
    _dependencies.showMessage(message);
  } catch (...) {
    printLine("The message \"" + message + "\" could not be shown: " + errorText());
  }
}

void FirebaseAIRepository::navigate(const std::string& location) const {
  try {
    _dependencies.router()->go(location);
  } catch (...) {
    printLine("Navigation to " + location + " failed: " + errorText());
  }
}

// Empty on failure, so closeSession's "startAi" check does not match and no navigation happens.
std::string FirebaseAIRepository::currentLocation() const {
  try {
    return _dependencies.router()->location();
  } catch (...) {
    printLine("The current location is unknown: " + errorText());
    return {};
  }
}

}  // namespace zovra::app
