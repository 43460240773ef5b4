/*
 * Builds the patient's note as text, section by section, and puts it on the desktop clipboard as a
 * single item.
 */
#include "app/scribe/copy_note.h"

#include <vector>

#include "app/models/note_sections.h"

namespace zovra::app {

std::string wholeNoteText(const Patient& patient) {
  std::string text;
  for (const NoteSection& section : noteSections()) {
    // The separator goes before every section but the first, so sections A with text x and B with
    // text y give "A\nx\n\nB\ny", and the final line feed is added once, at return.
    if (!text.empty()) text += "\n\n";
    text += section.label;
    text += '\n';
    text += sectionText(patient, section);
  }
  return text + "\n";
}

QCoro::Task<void> copyNote(std::shared_ptr<desktop_bridge::DesktopBridgePlugin> clipboard, Patient patient) {
  std::vector<desktop_bridge::ClipboardItem> items{{wholeNoteText(patient)}};
  co_await clipboard->writeClipboard(std::move(items));
}

}  // namespace zovra::app
