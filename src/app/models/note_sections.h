#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "app/models/patient.h"
#include "backend/value.h"

namespace zovra::app {

// One of the six sections of a patient's note. Four are free text; the review of systems and
// the physical exam are stored one line per element and edited as lines joined with "\n".
struct NoteSection {
  const char* label;  // its heading, as shown and as copied: "History:"
  const char* key;    // the patient document's field, which is also the key of a hand edit
  std::optional<std::string> PatientFields::*text = nullptr;
  std::optional<std::vector<std::string>> PatientFields::*lines = nullptr;
};

// The sections in the order the note shows and copies them.
const std::array<NoteSection, 6>& noteSections();

// The section of that document field; throws std::out_of_range for any other key.
const NoteSection& noteSection(const std::string& key);

// Its heading without the colon, for messages: "History".
std::string sectionName(const NoteSection& section);

// The section's text as shown: lines joined with "\n"; empty when the patient has none.
std::string sectionText(const Patient& patient, const NoteSection& section);

// What a hand edit stores: the text, or for a section of lines the text split at every "\n"
// (so an empty text is one empty line).
backend::Value sectionValue(const NoteSection& section, const std::string& text);

// `patient` with every section holding the given text, in the order of noteSections().
Patient withSectionTexts(const Patient& patient, const std::array<std::string, 6>& texts);

}  // namespace zovra::app
