/*
 * Carries out the hot keys' actions against the state container. Each public action prints the
 * press, checks actsHere or stopActsHere, and starts its work detached. Note insertion goes
 * startInsertion → insert → insertSections or pasteWholeNote → completeAndLeave, and _inserting
 * keeps a second insertion from starting while one runs. The object must be owned by a shared_ptr,
 * because insert takes shared_from_this() so that it outlives the press that started it.
 */
#include "app/services/hot_key_actions.h"

#include <exception>
#include <utility>

#include "app/app_router_provider.h"
#include "app/providers/ai_repository_provider.h"
#include "app/providers/ai_session_flags.h"
#include "app/providers/keyboard_input_provider.h"
#include "app/providers/note_preferences_providers.h"
#include "app/providers/platform_plugins.h"
#include "app/providers/selected_patient.h"
#include "app/providers/snackbar_message_provider.h"
#include "app/repositories/firebase_storage_repository.h"
#include "async/detached.h"
#include "console/console.h"

namespace zovra::app {
namespace {

using console::printLine;

// The patient id meaning "none", returned by patientOnScreen and compared against by every action
// that needs a patient.
constexpr const char* kNoPatient = "0";
constexpr const char* kNoPatientMessage = "No patient selected.";

// Marks an insertion as running for as long as it lives.
class Running {
 public:
  explicit Running(bool& flag) : _flag(flag) { _flag = true; }
  ~Running() { _flag = false; }
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;

 private:
  bool& _flag;
};

}  // namespace

HotKeyActions::HotKeyActions(std::shared_ptr<state::Container> container, std::function<bool()> inMainMode,
                             std::function<bool()> ownWindowHasFocus)
    : _container(std::move(container)),
      _inMainMode(std::move(inMainMode)),
      _ownWindowHasFocus(std::move(ownWindowHasFocus)) {}

void HotKeyActions::startOrAddPicture() {
  printLine("Positive button pressed!");
  // Unlike the stop keys, this one does nothing outside main mode even while a session runs.
  if (!actsHere()) return;
  async::startDetached(_container->read(aiRepositoryProvider)->handlePositiveButtonPress());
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
  async::startDetached(_container->read(aiRepositoryProvider)->startSelectedPatient(patientId));
}

void HotKeyActions::stopRecording() {
  printLine("Negative button pressed!");
  if (!stopActsHere()) return;
  async::startDetached(_container->read(aiRepositoryProvider)->handleNegativeButtonPress());
}

void HotKeyActions::stopProcessing() {
  printLine("Stop AI pressed!");
  if (!stopActsHere()) return;
  async::startDetached(_container->read(aiRepositoryProvider)->stopProcessing());
  // The message is shown as soon as the stop is started, not after stopProcessing has finished.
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
  const auto& page = _container->read(appRouterProvider)->page();
  // No page (for example before any route is shown) counts as no patient, like a page without a
  // "patientId" parameter.
  if (!page) return kNoPatient;
  const auto& parameters = page->state().parameters;
  const auto found = parameters.find("patientId");
  return found == parameters.end() ? kNoPatient : found->second;
}

bool HotKeyActions::actsHere() const {
  if (_inMainMode()) return true;
  printLine("Hot key ignored: the scribe's screens are not shown");
  return false;
}

bool HotKeyActions::stopActsHere() const {
  // While a session is pending or recording, the stop keys act even outside main mode, so a
  // recording can still be ended; otherwise they follow the same main-mode rule as the other keys.
  if (_container->read(aiIsPendingProvider) || _container->read(aiIsRecordingProvider)) return true;
  return actsHere();
}

void HotKeyActions::startInsertion(Insertion kind) {
  // A second insertion would interleave its clipboard writes and keys with the first one's.
  if (_inserting) {
    printLine("A note insertion is already running; the press is ignored");
    return;
  }
  const std::string patientId = patientOnScreen();
  if (patientId == kNoPatient) {
    printLine("No patient selected, cannot copy note");
    showMessage(kNoPatientMessage);
    return;
  }
  // Typing into our own window would put the note's keys here instead of into the record
  // application.
  if (_ownWindowHasFocus()) {
    printLine("Note insertion refused: the keyboard focus is in this application");
    showMessage(OwnWindowFocusedError::kMessage);
    return;
  }
  // Set here as well as by Running in insert, so a second press is refused even before the
  // detached coroutine has begun.
  _inserting = true;
  async::startDetached(insert(shared_from_this(), kind, patientId));
}

QCoro::Task<void> HotKeyActions::insert(std::shared_ptr<HotKeyActions> self, Insertion kind, std::string patientId) {
  // self is a shared_ptr copy, keeping this object and its _inserting flag alive across every
  // await below.
  const Running running(self->_inserting);
  auto reading = self->_container->future(patientProvider(patientId));
  Patient patient = co_await std::move(reading);
  // A missing document arrives as the empty patient: nothing is typed for a patient that is gone.
  if (patient.id() != patientId) {
    printLine("Patient " + patientId + " no longer exists; no note inserted");
    self->showMessage(FirebaseStorageRepository::kPatientGone);
    co_return;
  }
  NoteInsertion insertion(self->_container->read(desktopBridgeProvider),
                          self->_container->read(keyboardInputProvider), self->_ownWindowHasFocus);
  std::exception_ptr stopped;
  try {
    if (kind == Insertion::sections) {
      auto inserting = insertSections(self, insertion, std::move(patient));
      co_await std::move(inserting);
    } else {
      auto pasting = insertion.pasteWholeNote(std::move(patient));
      co_await std::move(pasting);
    }
  } catch (const OwnWindowFocusedError&) {
    stopped = std::current_exception();
  } catch (const keyboard_input::KeyboardInputError&) {
    stopped = std::current_exception();
  }
  if (stopped) {
    // What was pasted stays; the patient is not completed, so the note can be inserted again.
    const std::string reason = async::errorText(stopped);
    printLine("Note insertion stopped: " + reason);
    self->showMessage(reason);
    co_return;
  }
  // Reached only when the whole insertion finished without one of the caught failures.
  self->completeAndLeave(patientId);
}

QCoro::Task<void> HotKeyActions::insertSections(std::shared_ptr<HotKeyActions> self, NoteInsertion& insertion,
                                                Patient patient) {
  const auto& container = self->_container;
  printLine("copying patient name: patient " + patient.id());
  // Until the user record has been read they hold their defaults, not the user's choice.
  auto prelimLoaded = container->notifier(prelimPrefProvider)->loaded();
  co_await std::move(prelimLoaded);
  auto orderLoaded = container->notifier(noteInsertionOrderPrefProvider)->loaded();
  co_await std::move(orderLoaded);
  // The items are chosen with the prelim value read now; the callback below reads it again each
  // time the insertion asks.
  NoteInsertionItems items = noteInsertionItems(patient, container->read(prelimPrefProvider));
  auto walking = insertion.insertNote(container->read(noteInsertionOrderPrefProvider), std::move(items),
                                      [container] { return container->read(prelimPrefProvider); });
  co_await std::move(walking);
}

void HotKeyActions::completeAndLeave(const std::string& patientId) const {
  // Completion is started but not awaited; the route changes to "/0" at once, whatever
  // completePatient's outcome.
  async::startDetached(_container->read(storageRepositoryProvider)->completePatient(patientId));
  _container->read(appRouterProvider)->go("/0");
}

void HotKeyActions::showMessage(const std::string& text) const {
  try {
    // The snackbar provider throws while no message area is bound; the text is then printed
    // instead.
    _container->read(snackbarMessageProvider)->setMessage(text);
  } catch (const std::exception& error) {
    printLine(error.what());
  }
}

}  // namespace zovra::app
