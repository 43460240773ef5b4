/*
 * Maps the six note sections onto Patient fields through member pointers, so callers can read,
 * show and write a section without naming its field. Each entry in the table sets exactly one of
 * text and lines. sectionText, sectionValue and withSectionTexts branch on whether lines is
 * non-null. splitLines and joinLines convert between a line list and a single text joined with
 * '\n'.
 */
#include "app/models/note_sections.h"

#include <stdexcept>

namespace zovra::app {
namespace {

// Splits at every '\n' and keeps empty pieces: "a\n\nb" gives "a", "", "b", and "a\n" gives "a",
// "". An empty text gives one empty line, so joinLines restores the input exactly.
std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string::size_type start = 0;
  for (std::string::size_type end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  // The piece after the last newline is always added, even when it is empty.
  lines.push_back(text.substr(start));
  return lines;
}

std::string joinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (std::size_t index = 0; index < lines.size(); ++index) {
    if (index > 0) text += '\n';
    text += lines[index];
  }
  return text;
}

}  // namespace

// withSectionTexts reads its texts in this index order, so reordering entries changes which text
// lands in which field.
const std::array<NoteSection, 6>& noteSections() {
  static const std::array<NoteSection, 6> sections{{
      {"History:", "history", &PatientFields::history, nullptr},
      {"Review of Systems:", "ros", nullptr, &PatientFields::ros},
      {"Physical Exam:", "physicalExam", nullptr, &PatientFields::physicalExam},
      {"Procedures:", "procedures", &PatientFields::procedures, nullptr},
      {"Reassessment:", "reassessments", &PatientFields::reassessments, nullptr},
      {"Assessment and Plan:", "assessmentAndPlan", &PatientFields::assessmentAndPlan, nullptr},
  }};
  return sections;
}

const NoteSection& noteSection(const std::string& key) {
  for (const NoteSection& section : noteSections()) {
    if (key == section.key) return section;
  }
  throw std::out_of_range("No note section is stored under " + key);
}

std::string sectionName(const NoteSection& section) {
  std::string name = section.label;
  // Drops only one trailing colon, so "Assessment and Plan:" becomes "Assessment and Plan".
  if (!name.empty() && name.back() == ':') name.pop_back();
  return name;
}

std::string sectionText(const Patient& patient, const NoteSection& section) {
  // An absent line list and an absent text both read as an empty string.
  if (section.lines) {
    const auto& lines = patient.fields().*section.lines;
    return lines ? joinLines(*lines) : std::string();
  }
  return (patient.fields().*section.text).value_or(std::string());
}

backend::Value sectionValue(const NoteSection& section, const std::string& text) {
  if (!section.lines) return backend::Value(text);
  backend::ValueList lines;
  // Each split line becomes its own value, so "" is stored as a list holding one empty string.
  for (std::string& line : splitLines(text)) lines.emplace_back(std::move(line));
  return backend::Value(std::move(lines));
}

// Every section is overwritten, even with an empty text. A section that was absent becomes
// present: an empty string, or a list with one empty line. Fields outside the sections stay as
// copyWith copied them.
Patient withSectionTexts(const Patient& patient, const std::array<std::string, 6>& texts) {
  return patient.copyWith([&](PatientFields& fields) {
    for (std::size_t index = 0; index < texts.size(); ++index) {
      const NoteSection& section = noteSections()[index];
      if (section.lines) {
        fields.*section.lines = splitLines(texts[index]);
      } else {
        fields.*section.text = texts[index];
      }
    }
  });
}

}  // namespace zovra::app
