/*
 * Types a patient's note into another application through the clipboard and synthetic key strokes.
 * noteInsertionItems maps each order entry to its clipboard text. insertNote walks the user's
 * order and, for each entry, writes the text to the clipboard, waits, checks that no watched key
 * is down, sends the paste, Tab or Enter keys, and waits again for the target application. The
 * three key senders go through keyboard(), which refuses to send while this application's own
 * window has the focus, so any step can end the whole insertion with an exception.
 */
#include "app/scribe/note_insertion.h"

#include <utility>

#include "app/models/note_sections.h"
#include "app/scribe/copy_note.h"
#include "async/scheduler.h"

namespace zovra::app {
namespace {

using desktop_bridge::ClipboardItem;
using keyboard_input::KeyModifiers;
using keyboard_input::PhysicalKey;

// The insertion order names the reassessments section in the singular.
std::string orderEntryOf(const NoteSection& section) {
  const std::string key = section.key;
  // Example: the section key "reassessments" gives the entry "reassessment"; every other key is
  // used unchanged.
  return key == "reassessments" ? "reassessment" : key;
}

}  // namespace

NoteInsertionItems noteInsertionItems(const Patient& patient, const std::string& prelim) {
  // The prelim text is stored even when empty; insertNote decides at paste time whether to use it.
  NoteInsertionItems items{{"prelim", ClipboardItem{prelim}}};
  for (const NoteSection& section : noteSections()) {
    items.emplace(orderEntryOf(section), ClipboardItem{sectionText(patient, section)});
  }
  return items;
}

NoteInsertion::NoteInsertion(std::shared_ptr<desktop_bridge::DesktopBridgePlugin> clipboard,
                             std::shared_ptr<keyboard_input::KeyboardInput> keyboard,
                             std::function<bool()> ownWindowHasFocus, std::vector<PhysicalKey> watchedKeys)
    : _clipboard(std::move(clipboard)),
      _keyboard(std::move(keyboard)),
      _ownWindowHasFocus(std::move(ownWindowHasFocus)),
      _watchedKeys(std::move(watchedKeys)) {}

QCoro::Task<void> NoteInsertion::insertNote(std::vector<std::string> order, NoteInsertionItems items,
                                            std::function<std::string()> currentPrelim) {
  for (const std::string& entry : order) {
    if (entry == "prelim") {
      // Checked when the entry is reached, not when the items were built, so a prelim cleared in
      // the meantime is skipped; the text pasted is still the one captured in items.
      if (currentPrelim().empty()) continue;
      auto step = insertPrelim(items.at("prelim"));
      co_await std::move(step);
    } else if (entry == "tab") {
      co_await sendTab();
    } else if (auto section = items.find(entry); section != items.end()) {
      auto step = insertAssessmentAndPlan(section->second);
      co_await std::move(step);
    }
  }
}

QCoro::Task<void> NoteInsertion::insertPrelim(ClipboardItem item) {
  co_await writeAndPaste(std::move(item));
  co_await async::scheduler().delay(kLongWait);
  co_await keysReleased();
  sendEnterKeys();
  co_await async::scheduler().delay(kLongWait);
}

QCoro::Task<void> NoteInsertion::insertAssessmentAndPlan(ClipboardItem item) {
  co_await writeAndPaste(std::move(item));
  co_await async::scheduler().delay(kLongWait);
}

QCoro::Task<void> NoteInsertion::sendTab() {
  co_await keysReleased();
  sendTabKeys();
  co_await async::scheduler().delay(kShortWait);
}

QCoro::Task<void> NoteInsertion::pasteWholeNote(Patient patient) {
  // Awaited: pasting before the write completes would paste what the clipboard held before,
  // such as the previous patient's note.
  auto copying = copyNote(_clipboard, std::move(patient));
  co_await std::move(copying);
  co_await pasteAfterShortWait();
}

QCoro::Task<void> NoteInsertion::pasteAfterShortWait() {
  co_await async::scheduler().delay(kShortWait);
  co_await keysReleased();
  sendPasteKeys();
}

QCoro::Task<void> NoteInsertion::keysReleased() {
  std::chrono::milliseconds waited{0};
  // Polls every kReleaseCheck. A key released at 60 ms passes after three delays; a key still down
  // after 250 checks of 20 ms, that is 5000 ms, throws KeyHeldError naming it.
  while (const auto held = _keyboard->heldKey(_watchedKeys)) {
    if (waited >= kReleaseLimit) throw KeyHeldError(*held);
    co_await async::scheduler().delay(kReleaseCheck);
    waited += kReleaseCheck;
  }
}

QCoro::Task<void> NoteInsertion::writeAndPaste(ClipboardItem item) {
  std::vector<ClipboardItem> items{std::move(item)};
  auto writing = _clipboard->writeClipboard(std::move(items));
  co_await std::move(writing);
  co_await pasteAfterShortWait();
}

void NoteInsertion::sendPasteKeys() { keyboard().sendKeyStroke(PhysicalKey::keyV, KeyModifiers{.control = true}); }

void NoteInsertion::sendEnterKeys() { keyboard().sendKeyStroke(PhysicalKey::enter); }

void NoteInsertion::sendTabKeys() { keyboard().sendKeyStroke(PhysicalKey::tab); }

keyboard_input::KeyboardInput& NoteInsertion::keyboard() {
  // Checked at every key stroke rather than once at the start, because the user can click back
  // into this window during the one-second waits.
  if (_ownWindowHasFocus()) throw OwnWindowFocusedError();
  return *_keyboard;
}

}  // namespace zovra::app
