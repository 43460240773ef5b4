/*
 * Turns global hot-key presses into scribe actions and inserts a patient's note into the window
 * that has focus. It does this either section by section or as one whole-note paste. Each
 * dependency reads its provider from the state container only when called, so every press sees the
 * current router, tasks and preferences. An insertion runs in a fixed order: startInsertion checks
 * that no insertion is running, that a patient is on screen, where the focus is, and whether tasks
 * are unfinished. The detached insert coroutine then waits for section saves, reads the record
 * from storage and drives NoteInsertion. Only after a full success is the patient completed and
 * the router sent to "/0".
 */
#include "app/scribe/hot_key_actions.h"

#include <exception>
#include <stdexcept>
#include <utility>

#include "app/models/note_sections.h"
#include "app/providers/ai_session_flags.h"
#include "app/providers/ai_tasks.h"
#include "app/providers/app_router_provider.h"
#include "app/providers/note_preferences_providers.h"
#include "app/providers/selected_patient.h"
#include "app/repositories/firebase_storage_repository.h"
#include "app/scribe/ai_repository_provider.h"
#include "app/scribe/section_saves.h"
#include "app/services/device_preferences_providers.h"
#include "app/services/keyboard_input_provider.h"
#include "app/services/platform_plugins.h"
#include "app/services/snackbar_message_provider.h"
#include "async/detached.h"
#include "async/time_limit.h"
#include "console/console.h"

namespace zovra::app {
namespace {

using console::printLine;
using keyboard_input::PhysicalKey;

// Value that patientOnScreen returns when there is no page or the page has no patientId parameter;
// the start and insertion paths compare against it to refuse the press.
constexpr const char* kNoPatient = "0";
constexpr const char* kNoPatientMessage = "No patient selected.";
constexpr const char* kBusyMessage = "A note is being inserted. Wait until it is done.";
constexpr const char* kTaskRunningMessage =
    "The note is not ready: its AI task is still running. Insert it once the task is done.";
constexpr const char* kTaskFailedMessage =
    "The note is not ready: its AI task failed. Retry or cancel the task in the task list, then insert the note.";
constexpr const char* kNotInserted = "The note was not inserted. ";
constexpr const char* kCheckConnection = "Check the connection, then insert the note again.";

// The record that the note would be made of cannot be had: nothing has been typed yet.
class RecordUnavailableError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Marks an insertion as running for as long as it lives.
class Running {
 public:
  // Sets the flag on construction and clears it in the destructor, so _inserting drops on every
  // exit from insert, including exceptions insert does not catch; copying is deleted so only one
  // object ever clears it.
  explicit Running(bool& flag) : _flag(flag) { _flag = true; }
  ~Running() { _flag = false; }
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;

 private:
  bool& _flag;
};

// Waits for the prelim preference, then the insertion-order preference, to finish loading;
// insertSections awaits this before reading either value.
QCoro::Task<void> notePreferencesLoaded(std::shared_ptr<state::Container> container) {
  auto prelimLoaded = container->notifier(prelimPrefProvider)->loaded();
  co_await std::move(prelimLoaded);
  auto orderLoaded = container->notifier(noteInsertionOrderPrefProvider)->loaded();
  co_await std::move(orderLoaded);
}

}  // namespace

// With numpad enabled the three keys are numpad divide, multiply and subtract; otherwise F10, F12
// and F11. watchedKeys uses the same set for the current setting.
HotKeySet hotKeySet(bool numpad) {
  if (numpad) return {PhysicalKey::numpadDivide, PhysicalKey::numpadMultiply, PhysicalKey::numpadSubtract};
  return {PhysicalKey::f10, PhysicalKey::f12, PhysicalKey::f11};
}

// Every lambda captures the shared container and reads at call time rather than once here, so a
// provider value changed later is seen on the next press. sessionRunning is true while the AI is
// pending or recording.
HotKeyActions::Dependencies HotKeyActions::dependenciesOf(std::shared_ptr<state::Container> container,
                                                          std::function<bool()> inMainMode,
                                                          std::function<bool()> ownWindowHasFocus) {
  return {
      .inMainMode = std::move(inMainMode),
      .ownWindowHasFocus = std::move(ownWindowHasFocus),
      .sessionRunning =
          [container] { return container->read(aiIsPendingProvider) || container->read(aiIsRecordingProvider); },
      .scribe = [container] { return container->read(aiRepositoryProvider); },
      .router = [container] { return container->read(appRouterProvider); },
      .tasks = [container] { return container->read(aiTasksProvider); },
      .numpadEnabled = [container] { return container->read(numpadEnabledProvider); },
      .desktopBridge = [container] { return container->read(desktopBridgeProvider); },
      .keyboard = [container] { return container->read(keyboardInputProvider); },
      .sectionSaves = [container] { return container->read(sectionSavesProvider); },
      .storage = [container] { return container->read(storageRepositoryProvider); },
      .notePreferencesLoaded = [container] { return notePreferencesLoaded(container); },
      .prelim = [container] { return container->read(prelimPrefProvider); },
      .insertionOrder = [container] { return container->read(noteInsertionOrderPrefProvider); },
      .showMessage =
          [container](const std::string& text) { container->read(snackbarMessageProvider)->setMessage(text); },
  };
}

HotKeyActions::HotKeyActions(Dependencies dependencies) : _dependencies(std::move(dependencies)) {}

void HotKeyActions::startOrAddPicture() {
  printLine("Positive button pressed!");
  if (!actsHere()) return;
  async::startDetached(_dependencies.scribe()->handlePositiveButtonPress());
}

void HotKeyActions::startOnPatientOnScreen() {
  printLine("Start AI on current patient pressed!");
  if (!actsHere()) return;
  const std::string patientId = patientOnScreen();
  if (patientId == kNoPatient) {
    printLine("No patient selected, cannot start AI");
    showMessage(kNoPatientMessage);
    return;
  }
  async::startDetached(_dependencies.scribe()->startSelectedPatient(patientId));
}

void HotKeyActions::stopRecording() {
  printLine("Negative button pressed!");
  if (!stopActsHere()) return;
  async::startDetached(_dependencies.scribe()->handleNegativeButtonPress());
}

void HotKeyActions::stopProcessing() {
  printLine("Stop AI pressed!");
  if (!stopActsHere()) return;
  async::startDetached(_dependencies.scribe()->stopProcessing());
  showMessage("Processing cancelled.");
}

void HotKeyActions::insertNote() {
  printLine("Note insertion hotkey pressed!");
  if (actsHere()) startInsertion(Insertion::sections);
}

void HotKeyActions::pasteWholeNote() {
  printLine("Paste whole note pressed!");
  if (actsHere()) startInsertion(Insertion::wholeNote);
}

std::string HotKeyActions::patientOnScreen() const {
  const auto router = _dependencies.router();
  const auto& page = router->page();
  if (!page) return kNoPatient;
  const auto& parameters = page->state().parameters;
  const auto found = parameters.find("patientId");
  return found == parameters.end() ? kNoPatient : found->second;
}

bool HotKeyActions::actsHere() const {
  if (_dependencies.inMainMode()) return true;
  printLine("Hot key ignored: the scribe's screens are not shown");
  return false;
}

// The stop keys still act while a session is pending or recording, even when the scribe's screens
// are not shown; otherwise they follow the same rule as the other keys.
bool HotKeyActions::stopActsHere() const {
  if (_dependencies.sessionRunning()) return true;
  return actsHere();
}

void HotKeyActions::startInsertion(Insertion kind) {
  // A second insertion would interleave its clipboard writes and keys with the first one's.
  if (_inserting) {
    printLine("A note insertion is already running; the press is ignored");
    // std::exchange shows the busy message only on the first ignored press of a running insertion.
    // _toldBusy is reset when the next insertion starts.
    if (!std::exchange(_toldBusy, true)) showMessage(kBusyMessage);
    return;
  }
  const std::string patientId = patientOnScreen();
  if (patientId == kNoPatient) {
    printLine("No patient selected, cannot copy note");
    showMessage(kNoPatientMessage);
    return;
  }
  // Refused up front; NoteInsertion also receives ownWindowHasFocus and can stop partway with
  // OwnWindowFocusedError.
  if (_dependencies.ownWindowHasFocus()) {
    printLine("Note insertion refused: the keyboard focus is in this application");
    showMessage(OwnWindowFocusedError::kMessage);
    return;
  }
  // For example, if one task of this patient is pending and another failed, the failed-task
  // message is shown; if all are completed, insertion goes on.
  if (const auto notReady = noteNotReady(patientId)) {
    showMessage(*notReady);
    return;
  }
  // The flag is set synchronously before the coroutine is started, so a press arriving before
  // insert first runs is already treated as busy. Running then keeps it set and clears it when
  // insert ends.
  _inserting = true;
  _toldBusy = false;
  async::startDetached(insert(shared_from_this(), kind, patientId));
}

std::optional<std::string> HotKeyActions::noteNotReady(const std::string& patientId) const {
  // Until its task completes, the record holds an older note, or the new patient's template.
  std::optional<TaskStatus> unfinished;
  // Any status other than completed counts as unfinished. The first such status is kept unless a
  // later task has failed.
  for (const AITask& task : _dependencies.tasks()) {
    if (task.patientId() != patientId || task.status() == TaskStatus::completed) continue;
    // A failed task holds the patient's later tasks: it is the one to act on.
    if (!unfinished || task.status() == TaskStatus::error) unfinished = task.status();
  }
  if (!unfinished) return std::nullopt;
  printLine("Note insertion refused: a task of patient ID " + patientId + " is " +
            std::string(taskStatusName(*unfinished)));
  return *unfinished == TaskStatus::error ? kTaskFailedMessage : kTaskRunningMessage;
}

// The insert key is watched with control held for a whole-note paste and without it for sections,
// and the start and stop keys are added. The list is handed to NoteInsertion.
std::vector<PhysicalKey> HotKeyActions::watchedKeys(Insertion kind) const {
  const HotKeySet keys = hotKeySet(_dependencies.numpadEnabled());
  std::vector<PhysicalKey> watched =
      keyboard_input::keysOf(keys.insert, {.control = kind == Insertion::wholeNote});
  watched.push_back(keys.start);
  watched.push_back(keys.stop);
  return watched;
}

// Only the five listed error types become a "not inserted" message. Any other exception leaves the
// detached coroutine, and Running still clears the flag. The patient is completed only when
// nothing threw.
QCoro::Task<void> HotKeyActions::insert(std::shared_ptr<HotKeyActions> self, Insertion kind, std::string patientId) {
  const Running running(self->_inserting);
  std::exception_ptr stopped;
  try {
    Patient patient = co_await noteRecord(self, patientId);
    const Dependencies& uses = self->_dependencies;
    NoteInsertion insertion(uses.desktopBridge(), uses.keyboard(), uses.ownWindowHasFocus, self->watchedKeys(kind));
    if (kind == Insertion::sections) {
      auto inserting = insertSections(self, insertion, std::move(patient));
      co_await std::move(inserting);
    } else {
      auto pasting = insertion.pasteWholeNote(std::move(patient));
      co_await std::move(pasting);
    }
  } catch (const RecordUnavailableError&) {
    stopped = std::current_exception();
  } catch (const OwnWindowFocusedError&) {
    stopped = std::current_exception();
  } catch (const KeyHeldError&) {
    stopped = std::current_exception();
  } catch (const keyboard_input::KeyboardInputError&) {
    stopped = std::current_exception();
  } catch (const desktop_bridge::DesktopBridgeError&) {
    stopped = std::current_exception();
  }
  if (stopped) {
    // What was pasted stays; the patient is not completed, so the note can be inserted again.
    const std::string reason = async::errorText(stopped);
    printLine("Note insertion stopped: " + reason);
    self->showMessage(kNotInserted + reason);
    co_return;
  }
  self->completeAndLeave(patientId);
}

// The record is taken only when the pending section saves have settled as saved within
// kSavesLimit. Otherwise the error names the section and says whether it is still saving or
// failed.
QCoro::Task<Patient> HotKeyActions::noteRecord(std::shared_ptr<HotKeyActions> self, std::string patientId) {
  const Dependencies& uses = self->_dependencies;
  const auto settled = co_await uses.sectionSaves()->settle(patientId, kSavesLimit);
  if (settled.state != SectionSaves::State::saved) {
    const std::string section = sectionName(noteSection(settled.sectionKey));
    throw RecordUnavailableError(
        "Your change to " + section +
        (settled.state == SectionSaves::State::stillSaving ? " is still being saved. " : " could not be saved. ") +
        kCheckConnection);
  }
  // Read from the database, which holds every saved edit, while the live record may not have
  // heard of the last ones yet.
  std::optional<Patient> patient;
  try {
    // Any failure of the read, including running past kRecordLimit, is only logged here and then
    // becomes the "could not be read" error below.
    auto reading = async::withinTimeLimit(uses.storage()->readPatientData(patientId), kRecordLimit);
    patient = co_await std::move(reading);
  } catch (...) {
    printLine("The record of patient ID " + patientId + " could not be read: " +
              async::errorText(std::current_exception()));
  }
  if (!patient) throw RecordUnavailableError(std::string("The patient's record could not be read. ") + kCheckConnection);
  // A record whose id differs from the requested one is refused with the storage repository's
  // patient-gone text.
  if (patient->id() != patientId) throw RecordUnavailableError(std::string(FirebaseStorageRepository::kPatientGone) + ".");
  co_return std::move(*patient);
}

QCoro::Task<void> HotKeyActions::insertSections(std::shared_ptr<HotKeyActions> self, NoteInsertion& insertion,
                                                Patient patient) {
  const Dependencies& uses = self->_dependencies;
  printLine("copying patient name: patient " + patient.id());
  // Until the user record has been read they hold their defaults, not the user's choice.
  auto loaded = uses.notePreferencesLoaded();
  co_await std::move(loaded);
  // prelim is passed both as its current value, for building the items, and as the function
  // uses.prelim, which insertNote can call again.
  NoteInsertionItems items = noteInsertionItems(patient, uses.prelim());
  auto walking = insertion.insertNote(uses.insertionOrder(), std::move(items), uses.prelim);
  co_await std::move(walking);
}

// The completion is started detached and not awaited, so the router leaves for "/0" at once,
// whether or not the write later succeeds.
void HotKeyActions::completeAndLeave(const std::string& patientId) const {
  async::startDetached(_dependencies.storage()->completePatient(patientId));
  _dependencies.router()->go("/0");
}

// A std::exception from the snackbar is logged instead of thrown, so a failing message cannot
// break the caller, such as insert after a stopped insertion. Other exception types still pass
// through.
void HotKeyActions::showMessage(const std::string& text) const {
  try {
    _dependencies.showMessage(text);
  } catch (const std::exception& error) {
    printLine(error.what());
  }
}

}  // namespace zovra::app
