#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QCoro/QCoroTask>

#include "app/services/note_insertion.h"
#include "state/container.h"

namespace zovra::app {

// What the six hot keys do, started from a press on the loop and never awaited by it.
// Starting a session, starting on the patient on screen and the two note keys act only in
// main mode; the two stop keys also act outside it while a session is pending or recording,
// so that a recording can always be ended. Elsewhere a press is printed and does nothing.
class HotKeyActions final : public std::enable_shared_from_this<HotKeyActions> {
 public:
  // `inMainMode` tells whether the main screens are shown (signed in, approved, onboarded);
  // `ownWindowHasFocus` whether the keyboard focus is in one of this application's windows.
  HotKeyActions(std::shared_ptr<state::Container> container, std::function<bool()> inMainMode,
                std::function<bool()> ownWindowHasFocus);

  // Start a session on the patient the model finds on screen, or add a picture to it.
  void startOrAddPicture();
  // Start a session on the patient whose page is shown.
  void startOnPatientOnScreen();
  // Stop the recording and queue its task.
  void stopRecording();
  // End the session without a task.
  void stopProcessing();
  // Put the note of the patient on screen into the record application, section by section
  // in the user's insertion order, then mark the patient completed.
  void insertNote();
  // Paste the whole note of the patient on screen at once, then mark the patient completed.
  void pasteWholeNote();

  // The "patientId" of the route shown, "0" when the route has none.
  std::string patientOnScreen() const;

  // A message in the message area; printed instead while there is none.
  void showMessage(const std::string& text) const;

 private:
  enum class Insertion { sections, wholeNote };

  bool actsHere() const;
  bool stopActsHere() const;
  void startInsertion(Insertion kind);
  static QCoro::Task<void> insert(std::shared_ptr<HotKeyActions> self, Insertion kind, std::string patientId);
  static QCoro::Task<void> insertSections(std::shared_ptr<HotKeyActions> self, NoteInsertion& insertion,
                                          Patient patient);
  void completeAndLeave(const std::string& patientId) const;

  std::shared_ptr<state::Container> _container;
  std::function<bool()> _inMainMode;
  std::function<bool()> _ownWindowHasFocus;
  bool _inserting = false;
};

}  // namespace zovra::app
