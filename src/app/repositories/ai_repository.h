#pragma once

#include <string>

#include <QCoro/QCoroTask>

namespace zovra::app {

// The AI scribe as the hot keys, the session buttons, the compact strip, the task lists and
// the patient view reach it. None of the operations fails: what goes wrong is printed, shown
// in the message area or recorded on the task.
class AIRepository {
 public:
  virtual ~AIRepository() = default;

  // Start/Send Picture: adds a picture to the running recording, or starts a session on the
  // patient shown on screen.
  virtual QCoro::Task<void> handlePositiveButtonPress() = 0;
  // Stop: turns the running recording into a task, or ends the session without one.
  virtual QCoro::Task<void> handleNegativeButtonPress() = 0;
  // Starts a session on the patient the model finds on a screenshot of the desktop. Like every
  // start, it first makes a recording still running a task, as Stop would.
  virtual QCoro::Task<void> initialPress() = 0;
  // Starts a session on a patient the user chose.
  virtual QCoro::Task<void> startSelectedPatient(std::string patientId) = 0;
  // Ends the session without a task; the recording is dropped.
  virtual QCoro::Task<void> stopProcessing() = 0;

  // Saves nothing itself: tells the patient's chat session that a section was rewritten by hand.
  virtual QCoro::Task<void> updatePatientRecordSection(std::string patientId, std::string sectionKey,
                                                       std::string text) = 0;
  // Drops a task's kept data and releases its patient's later tasks.
  virtual void cancelTask(std::string taskId) = 0;
  // Runs a failed task again; does nothing for a task that has not failed or whose data is gone.
  virtual QCoro::Task<void> retryTask(std::string taskId) = 0;
};

}  // namespace zovra::app
