#include <exception>
#include <utility>

#include <QUuid>

#include "app/models/local_date_time.h"
#include "app/models/patient.h"
#include "app/providers/ai_tasks.h"
#include "app/providers/tasks_awaiting_database.h"
#include "app/repositories/firebase_storage_repository.h"
#include "app/scribe/ai/session_texts.h"
#include "app/scribe/ai/task_failure_notice.h"
#include "app/scribe/ai/task_message.h"
#include "app/scribe/ai/update_patient_call.h"
#include "app/scribe/firebase_ai_repository.h"
#include "app/services/mp3_encoder.h"
#include "async/detached.h"
#include "async/scheduler.h"
#include "async/worker.h"
#include "console/console.h"
#include "genai/generative_ai_error.h"

// The task half: the queue of stopped recordings and their processing on the patients' chats.
namespace zovra::app {

using console::printLine;

namespace {

std::string errorText() { return async::errorText(std::current_exception()); }

// The model was busy or did not answer in time: worth asking once more. A refusal (4xx) would
// be refused again.
bool worthOneRetry(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const genai::GenerativeAiError& error) {
    if (error.code() >= 400 && error.code() < 500) return false;
    return error.code() == 503 || error.status() == "UNAVAILABLE" || error.status() == "DEADLINE_EXCEEDED";
  } catch (...) {
    return false;
  }
}

// A model turn whose calls nobody will answer makes the service refuse every later send of
// the chat: such a turn is taken back.
void takeBackOpenCalls(genai::ChatSession& chat) {
  const auto& history = chat.history();
  if (history.empty() || history.back().role() != "model") return;
  for (const auto& part : history.back().parts()) {
    if (part.functionCall()) {
      chat.truncateHistory(history.size() - 1);
      return;
    }
  }
}

}  // namespace

QCoro::Task<void> FirebaseAIRepository::stopRecordingAndProcess() {
  auto self = shared_from_this();
  const auto patientId = selectedPatientId();
  if (!patientId) {
    co_await stopBeforePatientKnown();
    co_return;
  }
  // The session ends before the first wait: a second press finds it stopped instead of making
  // a second task without the audio, and a session begun meanwhile is not ended with this one.
  std::vector<QByteArray> screenshots = _sessionScreenshots;
  auto closing = closeSession();
  std::optional<QByteArray> audio = co_await closing;
  co_await makeTask(*patientId, std::move(audio), std::move(screenshots));
}

QCoro::Task<void> FirebaseAIRepository::makeTask(std::string patientId, std::optional<QByteArray> audio,
                                                 std::vector<QByteArray> screenshots) {
  auto self = shared_from_this();
  std::optional<std::string> readError;
  std::string patientName;
  try {
    const Patient patient = co_await _dependencies.storage()->getPatientData(patientId);
    patientName = patient.name();
  } catch (...) {
    readError = errorText();
    patientName = Patient::empty().name();
  }
  // From here on without a wait: a cancel from the task list always finds the task queued.
  const std::string taskId = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
  _dependencies.tasks()
      ->addTask(AITask({.id = taskId,
                        .patientId = patientId,
                        .patientName = patientName,
                        .status = TaskStatus::pending,
                        .createdAt = LocalDateTime::now()}));
  _taskCompleters[taskId] = async::Completion::create();
  _pendingTaskData[taskId] = PendingTaskData{std::move(audio), patientId, std::move(screenshots), TaskStatus::pending};
  if (readError) {
    // The recording is kept: a retry can still send it once the record can be read.
    printLine("Task " + taskId + " could not read its patient record: " + *readError);
    failTask(taskId, "Could not read the patient record: " + *readError);
  }
  enqueue(taskId, patientId, !readError);
}

void FirebaseAIRepository::enqueue(const std::string& taskId, const std::string& patientId, bool process) {
  const auto found = _taskQueues.find(patientId);
  const auto previous = found != _taskQueues.end() ? found->second : async::Completion::completedOne();
  const auto done = async::Completion::create();
  _taskQueues[patientId] = done;
  async::startDetached(runWhenDue(shared_from_this(), previous, taskId, _taskCompleters.at(taskId), done, process));
}

QCoro::Task<void> FirebaseAIRepository::runWhenDue(std::shared_ptr<FirebaseAIRepository> self,
                                                   std::shared_ptr<async::Completion> previous, std::string taskId,
                                                   std::shared_ptr<async::Completion> completer,
                                                   std::shared_ptr<async::Completion> done, bool process) {
  // Awaiters bound to names: g++ 12 may destroy a temporary awaiter twice.
  auto turn = previous->wait();
  co_await turn;
  if (process) co_await self->processTask(taskId);
  // A failed task holds its patient's later tasks until a retry completes it or it is cancelled.
  auto ended = completer->wait();
  co_await ended;
  done->complete();
}

QCoro::Task<void> FirebaseAIRepository::processTask(std::string taskId) {
  auto self = shared_from_this();
  const auto found = _pendingTaskData.find(taskId);
  if (found == _pendingTaskData.end()) co_return;
  found->second.status = TaskStatus::processing;
  const PendingTaskData data = found->second;
  try {
    _dependencies.tasks()->updateTaskStatus(taskId, TaskStatus::processing);
    printLine("Starting processing for task: " + taskId);
    const auto chat = co_await getChat(data.patientId);
    if (!chat) {
      failTask(taskId, "No chat session.");
      co_return;
    }
    co_await exchange(taskId, data, chat);
  } catch (...) {
    const std::exception_ptr failure = std::current_exception();
    const std::string error = errorText();
    printLine("Error processing AI task: " + error);
    try {
      // A task cancelled meanwhile has nobody left to tell.
      if (held(taskId)) failTask(taskId, error, failure);
    } catch (...) {
      printLine("Task " + taskId + " could not be marked as failed: " + errorText());
    }
  }
}

QCoro::Task<void> FirebaseAIRepository::exchange(std::string taskId, PendingTaskData data,
                                                 std::shared_ptr<genai::ChatSession> chat) {
  auto self = shared_from_this();
  const auto gate = exchangeGate(data.patientId);
  auto nextTurn = gate->nextTurn();
  const auto turn = co_await nextTurn;
  // What the chat held before this task: a task that fails leaves it so, and its retry starts
  // from there. A cancelled task's turns stay, less any calls left unanswered.
  const std::size_t historyBefore = chat->history().size();
  try {
    if (!held(taskId)) {
      printLine("Task " + taskId + " cancelled during AI request.");
      co_return;
    }
    genai::Content message = co_await taskMessage(taskId, data, *chat);
    const bool debug = _dependencies.debugMode();
    QCoro::Task<genai::GenerateContentResponse> asking = sendToModel(taskId, chat, std::move(message));
    const auto reply = co_await std::move(asking);
    if (!held(taskId)) {
      takeBackOpenCalls(*chat);
      printLine("Task " + taskId + " cancelled during AI request.");
      co_return;
    }
    const std::optional<std::string> transcript = reply.text();
    if (debug) async::startDetached(_dependencies.storage()->logDebugInfo(data.patientId, data.screenshots, taskId, transcript.value_or("")));

    std::optional<backend::ValueMap> noteUpdates;
    std::vector<genai::FunctionCall> calls = reply.functionCalls();
    for (int round = 0; !calls.empty(); ++round) {
      if (round == kMaxResponseRounds) {
        printLine("Task " + taskId + ": " + std::to_string(calls.size()) + " further function calls left unanswered after " +
                  std::to_string(kMaxResponseRounds) + " rounds.");
        takeBackOpenCalls(*chat);
        break;
      }
      if (!noteUpdates) noteUpdates.emplace();
      std::vector<genai::Part> responses;
      for (auto& call : calls) {
        if (!held(taskId)) break;
        QCoro::Task<std::optional<genai::Part>> applying = applyCall(taskId, std::move(call), data.patientId, &*noteUpdates);
        std::optional<genai::Part> response = co_await std::move(applying);
        if (!response) break;
        responses.push_back(std::move(*response));
      }
      if (!held(taskId)) {
        takeBackOpenCalls(*chat);
        printLine("Task " + taskId + " cancelled during tool processing.");
        co_return;
      }
      const genai::Content answer = genai::Content::user(responses);
      ai::makeRoomFor(*chat, answer, _requestSizeLimit);
      QCoro::Task<genai::GenerateContentResponse> answering = sendToModel(taskId, chat, answer);
      const auto next = co_await std::move(answering);
      calls = next.functionCalls();
    }

    const auto tasks = _dependencies.tasks();
    tasks->updateTaskData(taskId, data.screenshots, transcript, noteUpdates);
    tasks->updateTaskStatus(taskId, TaskStatus::completed);
    if (const auto completer = _taskCompleters.find(taskId); completer != _taskCompleters.end()) {
      completer->second->complete();
      _taskCompleters.erase(completer);
    }
    _pendingTaskData.erase(taskId);
  } catch (...) {
    chat->truncateHistory(historyBefore);
    throw;
  }
}

QCoro::Task<genai::Content> FirebaseAIRepository::taskMessage(const std::string& taskId, const PendingTaskData& data,
                                                              genai::ChatSession& chat) {
  auto self = shared_from_this();
  const bool hasAudio = data.audioBytes && !data.audioBytes->isEmpty();
  // A recording whose base64 text alone passes the limit is not even put into a WAV message.
  const auto wavText = hasAudio ? static_cast<std::size_t>((data.audioBytes->size() + 2) / 3 * 4) : 0;
  const bool tooLong = wavText > _requestSizeLimit;
  genai::Content message =
      ai::taskMessage(tooLong ? std::nullopt : data.audioBytes, "audio/wav", data.screenshots, LocalDateTime::now());
  std::size_t size = tooLong ? wavText : ai::makeRoomFor(chat, message, _requestSizeLimit);
  if (size > _requestSizeLimit && hasAudio) {
    printLine("Task " + taskId + ": the request would be " + std::to_string(size) +
              " bytes or more; the recording goes as MP3.");
    const QByteArray wav = *data.audioBytes;
    // Seconds of work for a long consultation: off the loop, so the hot keys stay live.
    auto encoding = async::runOnWorker([wav] { return Mp3Encoder::encode(wav); });
    QByteArray mp3 = co_await encoding;
    message = ai::taskMessage(mp3, "audio/mp3", data.screenshots, LocalDateTime::now());
    size = ai::makeRoomFor(chat, message, _requestSizeLimit);
  }
  if (size > _requestSizeLimit) {
    printLine("Task " + taskId + ": the request is " + std::to_string(size) + " bytes, over the limit of " +
              std::to_string(_requestSizeLimit) + "; it is sent as it is.");
  }
  co_return message;
}

QCoro::Task<genai::GenerateContentResponse> FirebaseAIRepository::sendToModel(std::string taskId,
                                                                             std::shared_ptr<genai::ChatSession> chat,
                                                                             genai::Content message) {
  auto self = shared_from_this();
  std::exception_ptr failure;
  try {
    QCoro::Task<genai::GenerateContentResponse> sending = chat->sendMessage(message);
    co_return co_await std::move(sending);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!worthOneRetry(failure)) std::rethrow_exception(failure);
  printLine("Task " + taskId + ": the model service failed (" + async::errorText(failure) + "); asking once more.");
  QCoro::Task<void> pause = async::scheduler().delay(kModelRetryDelay);
  co_await std::move(pause);
  // Cancelled meanwhile: nothing more is asked of the model.
  if (!held(taskId)) std::rethrow_exception(failure);
  QCoro::Task<genai::GenerateContentResponse> again = chat->sendMessage(std::move(message));
  co_return co_await std::move(again);
}

QCoro::Task<std::optional<genai::Part>> FirebaseAIRepository::applyCall(std::string taskId, genai::FunctionCall call,
                                                                        std::string patientId,
                                                                        backend::ValueMap* noteUpdates) {
  auto self = shared_from_this();
  const ai::UpdatePatientCall checked = ai::readUpdatePatientCall(call, patientId);
  if (checked.refusal) {
    printLine("Function call " + call.name + " not applied: " + checked.refusalForLog.value_or(""));
    co_return ai::refusedCallResponse(call, *checked.refusal);
  }
  for (const auto& [key, value] : checked.changes) (*noteUpdates)[key] = value;
  // The model's answer is kept while the database cannot be reached: asking it again would
  // cost the physician a second wait and may give another note.
  const std::weak_ptr<FirebaseAIRepository> weak = self;
  std::function<bool()> wanted = [weak, taskId] {
    const auto repository = weak.lock();
    return repository && repository->held(taskId);
  };
  std::function<void(bool)> waiting = [weak, taskId](bool now) {
    if (const auto repository = weak.lock()) repository->setWaitingForDatabase(taskId, now);
  };
  QCoro::Task<std::optional<backend::DocumentReference>> writing =
      _dependencies.storage()->updatePatientWhenReachable(patientId, checked.changes, std::move(wanted), std::move(waiting));
  const std::optional<backend::DocumentReference> written = co_await std::move(writing);
  if (!written) co_return std::nullopt;
  co_return ai::updatedPatientResponse(written->id(), checked.rejected);
}

void FirebaseAIRepository::setWaitingForDatabase(const std::string& taskId, bool waiting) {
  printLine(waiting ? "Task " + taskId + " waits for the database to store its note."
                    : "Task " + taskId + " no longer waits for the database.");
  try {
    _dependencies.tasksAwaitingDatabase()->setWaiting(taskId, waiting);
  } catch (...) {
    printLine("Task " + taskId + " could not show its wait for the database: " + errorText());
  }
}

void FirebaseAIRepository::failTask(const std::string& taskId, const std::string& message, std::exception_ptr failure) {
  if (const auto found = _pendingTaskData.find(taskId); found != _pendingTaskData.end()) {
    found->second.status = TaskStatus::error;
  }
  _dependencies.tasks()->updateTaskStatus(taskId, TaskStatus::error, message);
  showMessage(ai::taskFailureNotice(patientNameOf(taskId), failure));
}

std::string FirebaseAIRepository::patientNameOf(const std::string& taskId) const {
  // A task pushed out of the task list is still on the strip's.
  for (const auto& tasks : {_dependencies.tasks()->state(), _dependencies.recentTasks()}) {
    for (const auto& task : tasks) {
      if (task.id() == taskId) return task.patientName();
    }
  }
  return "this patient";
}

void FirebaseAIRepository::cancelTask(std::string taskId) {
  if (const auto completer = _taskCompleters.find(taskId); completer != _taskCompleters.end()) {
    completer->second->complete();
    _taskCompleters.erase(completer);
  }
  _pendingTaskData.erase(taskId);
}

QCoro::Task<void> FirebaseAIRepository::retryTask(std::string taskId) {
  // Only a failed task whose data is still held runs again: anything else would be sent twice
  // or shown as processing for good.
  const auto found = _pendingTaskData.find(taskId);
  if (found == _pendingTaskData.end() || found->second.status != TaskStatus::error) co_return;
  auto self = shared_from_this();
  co_await processTask(taskId);
}

QCoro::Task<void> FirebaseAIRepository::updatePatientRecordSection(std::string patientId, std::string sectionKey,
                                                                   std::string text) {
  auto self = shared_from_this();
  const auto chat = co_await getChat(patientId);
  if (!chat) {
    printLine("No chat session found for patient ID: " + patientId);
    co_return;
  }
  genai::Content notice = genai::Content::user({genai::Part::text(ai::manualEditNotice(sectionKey, text))});
  async::startDetached(sendNotice(self, patientId, chat, std::move(notice)));
}

QCoro::Task<void> FirebaseAIRepository::sendNotice(std::shared_ptr<FirebaseAIRepository> self, std::string patientId,
                                                   std::shared_ptr<genai::ChatSession> chat, genai::Content notice) {
  // Waits for a task's exchange on this chat to end: a notice between a call and its answer
  // would break the conversation.
  const auto gate = self->exchangeGate(patientId);
  auto nextTurn = gate->nextTurn();
  const auto turn = co_await nextTurn;
  try {
    ai::makeRoomFor(*chat, notice, self->_requestSizeLimit);
    co_await chat->sendMessage(notice);
    // The reply is not acted on, so calls in it stay unanswered.
    takeBackOpenCalls(*chat);
  } catch (...) {
    printLine("The chat of patient ID " + patientId + " was not told of the edited section: " + errorText());
  }
}

std::shared_ptr<genai::SendQueue> FirebaseAIRepository::exchangeGate(const std::string& patientId) {
  auto& gate = _chatExchanges[patientId];
  if (!gate) gate = std::make_shared<genai::SendQueue>();
  return gate;
}

}  // namespace zovra::app
