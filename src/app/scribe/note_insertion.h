#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "app/models/patient.h"
#include "keyboard_input/keyboard_input.h"
#include "plugins/desktop_bridge/desktop_bridge_plugin.h"

namespace zovra::app {

// The keys of the note would land in this application's own window.
class OwnWindowFocusedError : public std::runtime_error {
 public:
  static constexpr const char* kMessage = "Click into the record application first, then insert the note.";
  OwnWindowFocusedError() : std::runtime_error(kMessage) {}
};

// A key stayed down past NoteInsertion::kReleaseLimit. While a hot key is down the system holds
// the keyboard for it, so the keys typed then would reach no application.
class KeyHeldError : public std::runtime_error {
 public:
  explicit KeyHeldError(keyboard_input::PhysicalKey key)
      : std::runtime_error(keyboard_input::keyName(key) + " was held down. Let go of it, then insert the note again.") {}
};

// The clipboard texts of one insertion by the entry of the insertion order that uses each:
// "prelim" and the six section entries ("reassessment" for the reassessments).
using NoteInsertionItems = std::map<std::string, desktop_bridge::ClipboardItem>;

NoteInsertionItems noteInsertionItems(const Patient& patient, const std::string& prelim);

// Puts the note into whichever window of another application has the keyboard focus: each
// text through the clipboard and the paste keys, in the user's order, with Tab and Enter
// between them. Every key first waits until none of the watched keys is held down (the hot
// keys, and the modifiers of the press that started the insertion), then makes sure that the
// focus is not in our own window (OwnWindowFocusedError). A watched key held past
// kReleaseLimit ends the insertion with KeyHeldError; a key that cannot be sent ends it with
// its KeyboardInputError, and a clipboard that cannot be written with its DesktopBridgeError.
class NoteInsertion {
 public:
  // Between a clipboard write and the paste, and after a Tab.
  static constexpr std::chrono::milliseconds kShortWait{50};
  // After a paste and after an Enter, for the record application to take it.
  static constexpr std::chrono::milliseconds kLongWait{1000};
  // How often a held key is looked at again, and for how long in all before giving up.
  static constexpr std::chrono::milliseconds kReleaseCheck{20};
  static constexpr std::chrono::milliseconds kReleaseLimit{5000};

  NoteInsertion(std::shared_ptr<desktop_bridge::DesktopBridgePlugin> clipboard,
                std::shared_ptr<keyboard_input::KeyboardInput> keyboard, std::function<bool()> ownWindowHasFocus,
                std::vector<keyboard_input::PhysicalKey> watchedKeys = {});

  // Performs each entry of `order` in turn: "prelim" while `currentPrelim()` is not empty at
  // that moment, the six sections, "tab"; any other entry is skipped.
  QCoro::Task<void> insertNote(std::vector<std::string> order, NoteInsertionItems items,
                               std::function<std::string()> currentPrelim);

  // The steps of the order: the prelim (paste, then Enter), a section (paste) and Tab, each
  // complete after its last wait.
  QCoro::Task<void> insertPrelim(desktop_bridge::ClipboardItem item);
  QCoro::Task<void> insertAssessmentAndPlan(desktop_bridge::ClipboardItem item);
  QCoro::Task<void> sendTab();

  // The whole note of `patient` as one text: on the clipboard first, then the paste keys
  // after the short wait.
  QCoro::Task<void> pasteWholeNote(Patient patient);

  void sendPasteKeys();
  void sendEnterKeys();
  void sendTabKeys();

 private:
  QCoro::Task<void> writeAndPaste(desktop_bridge::ClipboardItem item);
  QCoro::Task<void> pasteAfterShortWait();
  // Completes once no watched key is down.
  QCoro::Task<void> keysReleased();
  keyboard_input::KeyboardInput& keyboard();

  std::shared_ptr<desktop_bridge::DesktopBridgePlugin> _clipboard;
  std::shared_ptr<keyboard_input::KeyboardInput> _keyboard;
  std::function<bool()> _ownWindowHasFocus;
  std::vector<keyboard_input::PhysicalKey> _watchedKeys;
};

}  // namespace zovra::app
