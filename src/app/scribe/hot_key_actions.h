#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "app/models/ai_task.h"
#include "app/repositories/ai_repository.h"
#include "app/scribe/note_insertion.h"
#include "routing/router.h"
#include "state/container.h"

namespace zovra::app {

class FirebaseStorageRepository;
class SectionSaves;

// The keys of the six hot keys: each with and without control.
struct HotKeySet {
  keyboard_input::PhysicalKey insert;
  keyboard_input::PhysicalKey start;
  keyboard_input::PhysicalKey stop;
};

// The numeric keypad's keys, or the function keys.
HotKeySet hotKeySet(bool numpad);

// What the six hot keys do, started from a press on the loop and never awaited by it.
// Starting a session, starting on the patient on screen and the two note keys act only in
// main mode; the two stop keys also act outside it while a session is pending or recording,
// so that a recording can always be ended. Elsewhere a press is printed and does nothing.
class HotKeyActions final : public std::enable_shared_from_this<HotKeyActions> {
 public:
  // All that the hot keys use of the rest of the application. Each is reached when it is used,
  // never kept: the session, the tasks and the preferences change, and the message area exists
  // only once the root view has bound it.
  struct Dependencies {
    // Whether the main screens are shown (signed in, approved, onboarded).
    std::function<bool()> inMainMode;
    // Whether the keyboard focus is in one of this application's windows.
    std::function<bool()> ownWindowHasFocus;
    // Whether a session is being started or recorded.
    std::function<bool()> sessionRunning;
    std::function<std::shared_ptr<AIRepository>()> scribe;
    std::function<std::shared_ptr<routing::Router>()> router;
    std::function<std::vector<AITask>()> tasks;
    std::function<bool()> numpadEnabled;
    std::function<std::shared_ptr<desktop_bridge::DesktopBridgePlugin>()> desktopBridge;
    std::function<std::shared_ptr<keyboard_input::KeyboardInput>()> keyboard;
    std::function<std::shared_ptr<SectionSaves>()> sectionSaves;
    std::function<std::shared_ptr<FirebaseStorageRepository>()> storage;
    // Completes once the prelim phrase and the insertion order hold the user's choice, not
    // their defaults.
    std::function<QCoro::Task<void>()> notePreferencesLoaded;
    std::function<std::string()> prelim;
    std::function<std::vector<std::string>()> insertionOrder;
    // A message in the message area; fails while there is none.
    std::function<void(const std::string&)> showMessage;
  };

  // The dependencies as the providers of `container` give them.
  static Dependencies dependenciesOf(std::shared_ptr<state::Container> container, std::function<bool()> inMainMode,
                                     std::function<bool()> ownWindowHasFocus);

  explicit HotKeyActions(Dependencies dependencies);

  // Start a session on the patient the model finds on screen, or add a picture to it.
  void startOrAddPicture();
  // Start a session on the patient whose page is shown.
  void startOnPatientOnScreen();
  // Stop the recording and queue its task.
  void stopRecording();
  // End the session without a task.
  void stopProcessing();
  // Put the note of the patient on screen into the record application, section by section
  // in the user's insertion order, then mark the patient completed. Nothing is inserted while
  // the patient's AI task has not completed. The text inserted is the one last seen in the
  // editors: the patient's section edits are saved first, within kSavesLimit, then the record is
  // read from the database within kRecordLimit. The keys wait until the keys of the press are released. The
  // patient is completed only when every key of the note was sent; otherwise the message says
  // the note was not inserted and the patient stays open.
  void insertNote();
  // Paste the whole note of the patient on screen at once, then mark the patient completed; as
  // insertNote.
  void pasteWholeNote();

  static constexpr std::chrono::milliseconds kSavesLimit{10000};
  static constexpr std::chrono::milliseconds kRecordLimit{10000};

  // The "patientId" of the route shown, "0" when the route has none.
  std::string patientOnScreen() const;

  // A message in the message area; printed instead while there is none.
  void showMessage(const std::string& text) const;

 private:
  enum class Insertion { sections, wholeNote };

  bool actsHere() const;
  bool stopActsHere() const;
  void startInsertion(Insertion kind);
  // Why the note of the patient cannot be inserted yet: its AI task is not completed.
  std::optional<std::string> noteNotReady(const std::string& patientId) const;
  // The keys that must be up while the note's keys are typed: those of the press, and the other
  // hot keys, whose presses hold the keyboard for this application.
  std::vector<keyboard_input::PhysicalKey> watchedKeys(Insertion kind) const;
  static QCoro::Task<void> insert(std::shared_ptr<HotKeyActions> self, Insertion kind, std::string patientId);
  static QCoro::Task<Patient> noteRecord(std::shared_ptr<HotKeyActions> self, std::string patientId);
  static QCoro::Task<void> insertSections(std::shared_ptr<HotKeyActions> self, NoteInsertion& insertion,
                                          Patient patient);
  void completeAndLeave(const std::string& patientId) const;

  const Dependencies _dependencies;
  bool _inserting = false;
  // Whether a press ignored during the running insertion was told so.
  bool _toldBusy = false;
};

}  // namespace zovra::app
