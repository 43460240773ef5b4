#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QByteArray>
#include <QCoro/QCoroTask>

#include "app/models/ai_task.h"
#include "app/models/task_status.h"
#include "app/repositories/ai_repository.h"
#include "app/scribe/ai/request_size.h"
#include "async/completion.h"
#include "backend/value.h"
#include "genai/chat_session.h"
#include "genai/content.h"
#include "genai/function_call.h"
#include "genai/generative_model.h"
#include "genai/generate_content_response.h"
#include "genai/json.h"
#include "genai/send_queue.h"
#include "state/ref.h"

namespace zovra::routing {
class Router;
}

namespace zovra::app {

class AISelectedPatientId;
class AiIsPending;
class AiIsRecording;
class AiTasks;
class AudioRecordService;
class FirebaseStorageRepository;
class ScreenshotController;
class TasksAwaitingDatabase;
struct RecordingStatus;

// The AI scribe: the session (recording, pictures, the patient found on screen or chosen, the
// patient's chat session with the model) and the queue that turns each stopped recording into
// a task, sends it on the patient's chat and writes the model's updates to the patient. One
// instance for the run, on the loop. Tasks of one patient run one after another; a failed task
// holds its patient's later tasks until it is retried successfully or cancelled.
//
// Each patient's chat keeps the whole conversation and resends it with every message. Its
// history is kept valid for the service (every call of a model turn is answered in the next
// message, or the turn is taken back) and small enough to send (older recordings and pictures
// give way to a placeholder; a recording too large on its own goes as MP3).
class FirebaseAIRepository final : public AIRepository, public std::enable_shared_from_this<FirebaseAIRepository> {
 public:
  static constexpr std::chrono::seconds kFirstPictureDelay{1};
  static constexpr std::chrono::milliseconds kRecorderRetryDelay{500};
  // Shown, followed by the reason, when the running recording is cut short.
  static constexpr const char* kRecordingInterrupted = "The recording was interrupted: ";
  // Shown when a recording stopped before its patient was known cannot become a task.
  static constexpr const char* kRecordingNotKept =
      "The recording was not kept because no patient was identified. Open the patient and record again.";
  // How long identification waits for the patient list before matching against what is cached.
  static constexpr std::chrono::seconds kPatientListWait{5};
  // Messages of function responses one task may send; calls in the reply to the last stay unanswered.
  static constexpr int kMaxResponseRounds = 3;
  // A model that was busy or did not answer in time is asked once more after this wait.
  static constexpr std::chrono::seconds kModelRetryDelay{2};

  // All that the scribe uses of the rest of the application. Each is reached when it is used,
  // never kept: the session's flags and the task lists are the ones the screens watch, and the
  // message area exists only once the root view has bound it.
  struct Dependencies {
    std::function<std::shared_ptr<AudioRecordService>()> recorder;
    // The microphone the physician chose; none leaves the choice to the recorder.
    std::function<std::optional<std::string>()> chosenMicrophoneId;
    // Calls the listener on each change of what happened to the recording, for the scribe's life.
    std::function<void(std::function<void(const RecordingStatus&, const RecordingStatus&)>)> followRecordingStatus;
    std::function<std::shared_ptr<ScreenshotController>()> screenshots;
    // The model as the physician's preferences set it up, once they have been read.
    std::function<QCoro::Task<genai::GenerativeModel>()> model;
    std::function<std::shared_ptr<FirebaseStorageRepository>()> storage;
    std::function<std::shared_ptr<AiIsPending>()> pending;
    std::function<std::shared_ptr<AiIsRecording>()> recording;
    std::function<std::shared_ptr<AISelectedPatientId>()> sessionPatient;
    std::function<std::shared_ptr<AiTasks>()> tasks;
    // The strip's tasks, which keep a task that the task list has pushed out.
    std::function<std::vector<AITask>()> recentTasks;
    std::function<std::shared_ptr<TasksAwaitingDatabase>()> tasksAwaitingDatabase;
    // Whether the user's record asks for the debug uploads; false while it is read.
    std::function<bool()> debugMode;
    std::function<std::shared_ptr<routing::Router>()> router;
    // A message in the message area; fails while there is none.
    std::function<void(const std::string&)> showMessage;
  };

  // The dependencies as the providers reached through `ref` give them.
  static Dependencies dependenciesOf(state::Ref ref);

  // What the queue keeps of a task from its stop until it completes or is cancelled.
  struct PendingTaskData {
    std::optional<QByteArray> audioBytes;
    std::string patientId;
    std::vector<QByteArray> screenshots;
    // The task's state as the queue knows it, whether or not the task list still shows it.
    TaskStatus status = TaskStatus::pending;
  };

  // `requestSizeLimit` bounds each request to the model, in bytes.
  static std::shared_ptr<FirebaseAIRepository> create(Dependencies dependencies,
                                                      std::size_t requestSizeLimit = ai::kDefaultRequestSizeLimit);
  FirebaseAIRepository(Dependencies dependencies, std::size_t requestSizeLimit);

  QCoro::Task<void> handlePositiveButtonPress() override;
  QCoro::Task<void> handleNegativeButtonPress() override;
  QCoro::Task<void> initialPress() override;
  QCoro::Task<void> startSelectedPatient(std::string patientId) override;
  QCoro::Task<void> stopProcessing() override;
  QCoro::Task<void> updatePatientRecordSection(std::string patientId, std::string sectionKey,
                                               std::string text) override;
  void cancelTask(std::string taskId) override;
  QCoro::Task<void> retryTask(std::string taskId) override;

  // Adds a picture to the running session; nothing without a session patient.
  QCoro::Task<void> sendScreenshot();
  // Starts the recorder on the chosen microphone, retrying once; never fails.
  QCoro::Task<void> startRecording();
  // The WAV recording, or none; never fails.
  QCoro::Task<std::optional<QByteArray>> stopRecording();
  // The patient's chat session, opened on first need and kept for the run; none when the
  // patient or the model cannot be had.
  QCoro::Task<std::shared_ptr<genai::ChatSession>> getChat(std::string patientId);
  // Selects the patient the model finds on `screenshot`, adding a new one when no cached
  // patient matches. Fails when the model or the database does.
  QCoro::Task<void> identifyOrAddFocusedPatient(QByteArray screenshot);
  bool isRecording() const;
  // Turns the running recording into a task of the session's patient and ends the session at
  // once, so that a press from then on finds it stopped. While the patient is still being
  // identified, the recording stops now and becomes the task once the patient is known.
  QCoro::Task<void> stopRecordingAndProcess();

  const std::vector<QByteArray>& sessionScreenshots() const { return _sessionScreenshots; }

 private:
  // A recording stopped while its session's patient was still being identified.
  struct EarlyStop {
    std::uint64_t session = 0;
    std::optional<QByteArray> audio;
    std::shared_ptr<async::Completion> stopped = async::Completion::create();  // `audio` is in
  };

  // Session half.
  QCoro::Task<bool> runningRecordingHandedOver();
  std::uint64_t beginSession();
  bool ended(std::uint64_t session) const { return session != _session; }
  // Ends the session at once, before any wait, and gives its recording.
  QCoro::Task<std::optional<QByteArray>> closeSession();
  // Ends a session that failed to start, saying so when a recording stopped early is lost with it.
  void endSession();
  bool stoppedEarly(std::uint64_t session) const { return _earlyStop && _earlyStop->session == session; }
  QCoro::Task<void> stopBeforePatientKnown();
  QCoro::Task<void> taskFromEarlyStop(std::string patientId);
  void releaseStart(std::uint64_t session);
  // Any earlier recording stopped, the session pending on `location`; false when it ended meanwhile.
  QCoro::Task<bool> enterSession(std::uint64_t session, std::string location);
  // The session's first picture, kept; none when the session ended, or ends for want of a picture.
  QCoro::Task<std::optional<QByteArray>> keepFirstPicture(std::uint64_t session);
  QCoro::Task<void> openSessionChat(std::string patientId, std::uint64_t session);
  QCoro::Task<void> startRecorder(bool retry);
  QCoro::Task<std::optional<QByteArray>> takeScreenshot();
  QCoro::Task<void> identify(QByteArray screenshot, std::uint64_t session);
  QCoro::Task<void> selectOrAddPatient(genai::Json args, std::uint64_t session);
  QCoro::Task<void> patientListLoaded();

  // Task half.
  // Puts the task of a stopped recording at the head of the task list and in its patient's queue.
  QCoro::Task<void> makeTask(std::string patientId, std::optional<QByteArray> audio,
                             std::vector<QByteArray> screenshots);
  void enqueue(const std::string& taskId, const std::string& patientId, bool runWhenDue);
  static QCoro::Task<void> runWhenDue(std::shared_ptr<FirebaseAIRepository> self,
                                      std::shared_ptr<async::Completion> previous, std::string taskId,
                                      std::shared_ptr<async::Completion> completer,
                                      std::shared_ptr<async::Completion> done, bool process);
  QCoro::Task<void> processTask(std::string taskId);
  QCoro::Task<void> exchange(std::string taskId, PendingTaskData data, std::shared_ptr<genai::ChatSession> chat);
  QCoro::Task<genai::Content> taskMessage(const std::string& taskId, const PendingTaskData& data,
                                          genai::ChatSession& chat);
  // The model's reply to `message`; a reply worth one more try (the service was busy or did not
  // answer in time) is asked for once more after kModelRetryDelay, unless the task was cancelled.
  QCoro::Task<genai::GenerateContentResponse> sendToModel(std::string taskId, std::shared_ptr<genai::ChatSession> chat,
                                                          genai::Content message);
  // The call's answer; none when the task was cancelled while its changes waited for the database.
  QCoro::Task<std::optional<genai::Part>> applyCall(std::string taskId, genai::FunctionCall call, std::string patientId,
                                                    backend::ValueMap* noteUpdates);
  void setWaitingForDatabase(const std::string& taskId, bool waiting);
  static QCoro::Task<void> sendNotice(std::shared_ptr<FirebaseAIRepository> self, std::string patientId,
                                      std::shared_ptr<genai::ChatSession> chat, genai::Content notice);
  bool held(const std::string& taskId) const { return _pendingTaskData.contains(taskId); }
  // Marks the task failed with `message` and tells the physician once; `failure`, when known,
  // says what failed.
  void failTask(const std::string& taskId, const std::string& message, std::exception_ptr failure = nullptr);
  std::string patientNameOf(const std::string& taskId) const;
  std::shared_ptr<genai::SendQueue> exchangeGate(const std::string& patientId);

  // Reaching the rest of the application: what a failure of it must not stop.
  std::optional<std::string> selectedPatientId() const;
  template <typename Change>
  void setFlag(Change change) const;
  void setPending(bool pending) const;
  void setRecording(bool recording) const;
  void setPatientId(const std::string& id) const;
  void clearPatientId() const;
  void showMessage(const std::string& message) const;
  void navigate(const std::string& location) const;
  std::string currentLocation() const;

  const Dependencies _dependencies;
  std::size_t _requestSizeLimit;

  std::map<std::string, std::shared_ptr<genai::ChatSession>> _chatSessions;
  std::map<std::string, std::shared_ptr<async::Completion>> _taskQueues;
  std::map<std::string, std::shared_ptr<async::Completion>> _taskCompleters;
  std::map<std::string, PendingTaskData> _pendingTaskData;
  std::vector<QByteArray> _sessionScreenshots;

  // A chat being opened, so that a second need of it waits instead of opening another.
  std::map<std::string, std::shared_ptr<async::Completion>> _chatOpenings;
  // One exchange at a time per patient's chat: a task's message, its function responses and
  // a manual-edit notice never interleave, so no message lands between a call and its answer.
  std::map<std::string, std::shared_ptr<genai::SendQueue>> _chatExchanges;
  // Every start and every end of a session begins a new one; work of an older one is dropped.
  std::uint64_t _session = 0;
  // A start is identifying the patient or opening its chat; a second start meanwhile does nothing.
  bool _starting = false;
  // Stop came before identification had found the patient; kept until it has, or the session ends.
  std::shared_ptr<EarlyStop> _earlyStop;
};

}  // namespace zovra::app
