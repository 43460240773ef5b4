/*
 * Implements the setters and record readers of the physician's note preferences and registers one
 * kept-alive notifier provider for each. Every setter runs in the same order: hold the keepAlive
 * handle, take its ref, await the user record from userInfoProvider, merge one field through
 * writeToAccount, and only then set its state. A failed read or write therefore leaves the state
 * unchanged. Example notes pass through withExampleNote before they are written.
 */
#include "app/providers/note_preferences_providers.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include <QString>

namespace zovra::app {
namespace {

// The cap is applied after blank entries have been dropped.
constexpr std::size_t kMaxExampleNotes = 3;

// Blank means empty after Qt's whitespace trim, so "  \n" counts as blank.
bool isBlank(const std::string& text) { return QString::fromStdString(text).trimmed().isEmpty(); }

backend::Value textList(const std::vector<std::string>& texts) {
  return backend::ValueList(texts.begin(), texts.end());
}

}  // namespace

QCoro::Task<void> AccountText::setString(std::string text) {
  // The handle is held until the coroutine ends, across both awaits below.
  auto self = keepAlive();
  const state::Ref ref = this->ref();
  const UserModel record = co_await ref.readFuture(userInfoProvider);
  backend::ValueMap fields{{_field, text}};
  // If the read or the write throws, control never reaches setState, so the text held so far
  // stays.
  co_await writeToAccount(ref, record, std::move(fields));
  setState(std::move(text));
}

// Example: {"a","b"} with index 5 and "c" gives {"a","b","c"}; index 0 with "" gives {"b"};
// {"a","b","c"} with index 3 and "d" appends "d", then the cap cuts it off again.
std::vector<std::string> withExampleNote(std::vector<std::string> notes, int index, const std::string& text) {
  if (index < 0) throw std::invalid_argument("An example note's position cannot be negative.");
  const auto position = static_cast<std::size_t>(index);
  if (!isBlank(text)) {
    // A position past the end would only be filled with blanks that are dropped below.
    if (position < notes.size()) {
      notes[position] = text;
    } else {
      notes.push_back(text);
    }
  } else if (position < notes.size()) {
    // Erasing by position shifts every later note down one place.
    notes.erase(notes.begin() + index);
  }
  // This also removes blank entries that were already in the incoming list.
  std::erase_if(notes, isBlank);
  if (notes.size() > kMaxExampleNotes) notes.resize(kMaxExampleNotes);
  return notes;
}

QCoro::Task<void> ExampleNotesPref::setNote(int index, std::string text) {
  auto self = keepAlive();
  const state::Ref ref = this->ref();
  const UserModel record = co_await ref.readFuture(userInfoProvider);
  // The new list is built from the current state, not from the record just read.
  std::vector<std::string> notes = withExampleNote(state(), index, text);
  backend::ValueMap fields{{kField, textList(notes)}};
  co_await writeToAccount(ref, record, std::move(fields));
  setState(std::move(notes));
}

std::vector<std::string> ExampleNotesPref::fromRecord(const UserModel& record) const {
  // A record without the field gives an empty list.
  return record.exampleNotes().value_or(std::vector<std::string>{});
}

const std::vector<std::string>& NoteInsertionOrderPref::defaultOrder() {
  // "tab" repeats, so the entries are not unique; the static is built on first call and returned
  // by reference.
  static const std::vector<std::string> order{"prelim", "history",      "tab", "ros",          "tab",
                                              "physicalExam", "tab",    "procedures", "tab", "tab",
                                              "reassessment", "tab",    "assessmentAndPlan"};
  return order;
}

QCoro::Task<void> NoteInsertionOrderPref::setOrder(std::vector<std::string> order) {
  auto self = keepAlive();
  const state::Ref ref = this->ref();
  const UserModel record = co_await ref.readFuture(userInfoProvider);
  backend::ValueMap fields{{kField, textList(order)}};
  co_await writeToAccount(ref, record, std::move(fields));
  setState(std::move(order));
}

// setOrder takes its vector by value, so it receives a copy of the default order.
QCoro::Task<void> NoteInsertionOrderPref::resetToDefault() { return setOrder(defaultOrder()); }

std::vector<std::string> NoteInsertionOrderPref::fromRecord(const UserModel& record) const {
  const auto& stored = record.noteInsertionOrder();
  // A missing stored order and an empty one both fall back to the default.
  return stored && !stored->empty() ? *stored : defaultOrder();
}

const state::NotifierProvider<PrelimPref> prelimPrefProvider("prelimPrefProvider", state::Lifetime::keepAlive);
const state::NotifierProvider<HistoryPref> historyPrefProvider("historyPrefProvider", state::Lifetime::keepAlive);
const state::NotifierProvider<RosPref> rosPrefProvider("rosPrefProvider", state::Lifetime::keepAlive);
const state::NotifierProvider<PhysicalExamPref> physicalExamPrefProvider("physicalExamPrefProvider",
                                                                         state::Lifetime::keepAlive);
const state::NotifierProvider<ProceduresPref> proceduresPrefProvider("proceduresPrefProvider",
                                                                     state::Lifetime::keepAlive);
const state::NotifierProvider<ReassessmentsPref> reassessmentsPrefProvider("reassessmentsPrefProvider",
                                                                           state::Lifetime::keepAlive);
const state::NotifierProvider<AssessmentAndPlanPref> assessmentAndPlanPrefProvider("assessmentAndPlanPrefProvider",
                                                                                   state::Lifetime::keepAlive);
const state::NotifierProvider<ExampleNotesPref> exampleNotesPrefProvider("exampleNotesPrefProvider",
                                                                         state::Lifetime::keepAlive);
const state::NotifierProvider<NoteInsertionOrderPref> noteInsertionOrderPrefProvider("noteInsertionOrderPrefProvider",
                                                                                     state::Lifetime::keepAlive);

}  // namespace zovra::app
