/*
 * Keeps a record of each section edit, by patient and section key, from the start of its save
 * until the write ends. save stores the edit under a fresh serial and writes it. When the write
 * ends it drops the record or marks it failed, unless a newer edit of that section has replaced
 * it, and completes the shared _changed completion. settle restarts the patient's failed edits,
 * then sleeps on that completion until none of the patient's edits is in flight, or until its time
 * limit passes.
 */
#include "app/scribe/section_saves.h"

#include <exception>
#include <vector>

#include "app/models/note_sections.h"
#include "app/repositories/firebase_storage_repository.h"
#include "async/detached.h"
#include "async/scheduler.h"
#include "backend/core/backend_error.h"
#include "console/console.h"

namespace zovra::app {
namespace {

// Only a Firestore NotFound error counts as the patient being gone; any other failure, backend or
// not, is kept as a failed edit.
bool patientGone(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const backend::FirestoreError& error) {
    return error.code() == backend::ErrorCode::NotFound;
  } catch (...) {
    return false;
  }
}

}  // namespace

SectionSaves::SectionSaves(state::Ref ref) : _ref(std::move(ref)) {}

QCoro::Task<void> SectionSaves::save(std::string patientId, std::string sectionKey, std::string text) {
  auto self = shared_from_this();
  const NoteSection& section = noteSection(sectionKey);
  const Key key{patientId, sectionKey};
  // The serial tells this save's record from a later one of the same section. If a second edit
  // starts with serial 8 while this one with serial 7 is still writing, the end of this save
  // leaves the serial-8 record alone.
  const std::uint64_t serial = ++_lastSerial;
  _edits[key] = Edit{text, serial, false};
  std::exception_ptr failure;
  try {
    const auto repository = _ref.read(storageRepositoryProvider);
    backend::ValueMap change;
    change.emplace(sectionKey, sectionValue(section, text));
    co_await repository->updatePatient(patientId, std::move(change));
  } catch (...) {
    failure = std::current_exception();
  }
  // Unless a later edit of the section has taken this one's place.
  if (const auto found = _edits.find(key); found != _edits.end() && found->second.serial == serial) {
    if (failure && !patientGone(failure)) {
      found->second.failed = true;
    } else {
      _edits.erase(found);
    }
  }
  announceChange();
  if (failure) std::rethrow_exception(failure);
}

std::optional<std::string> SectionSaves::unsaved(const std::string& patientId, const std::string& sectionKey) const {
  const auto found = _edits.find({patientId, sectionKey});
  if (found == _edits.end()) return std::nullopt;
  return found->second.text;
}

bool SectionSaves::failed(const std::string& patientId, const std::string& sectionKey) const {
  const auto found = _edits.find({patientId, sectionKey});
  return found != _edits.end() && found->second.failed;
}

QCoro::Task<SectionSaves::Settled> SectionSaves::settle(std::string patientId, std::chrono::milliseconds limit) {
  auto self = shared_from_this();
  std::vector<std::pair<Key, std::string>> failedEdits;
  for (const auto& [key, edit] : _edits) {
    if (key.first == patientId && edit.failed) failedEdits.emplace_back(key, edit.text);
  }
  // Collected into a copy first, so the walk over _edits ends before any restart rewrites those
  // records as in flight; the loop below then waits for them too.
  for (auto& [key, text] : failedEdits) async::startDetached(saveAgain(self, key, std::move(text)));

  auto late = std::make_shared<bool>(false);
  const async::Timer timer = async::scheduler().callAfter(limit, [weak = weak_from_this(), late] {
    *late = true;
    if (auto saves = weak.lock()) saves->announceChange();
  });
  while (const auto saving = editOf(patientId, false)) {
    if (*late) co_return Settled{State::stillSaving, saving->second};
    // Copied before the wait because announceChange replaces _changed; the copy is the completion
    // that the next end of a save completes.
    const auto changed = _changed;
    co_await changed->wait();
  }
  if (const auto failedEdit = editOf(patientId, true)) co_return Settled{State::failed, failedEdit->second};
  co_return Settled{};
}

std::optional<SectionSaves::Key> SectionSaves::editOf(const std::string& patientId, bool failed) const {
  for (const auto& [key, edit] : _edits) {
    if (key.first == patientId && edit.failed == failed) return key;
  }
  return std::nullopt;
}

// The new completion is in place before the old one completes, so a waiter that loops again waits
// on the next change, not the spent one.
void SectionSaves::announceChange() { std::exchange(_changed, async::Completion::create())->complete(); }

QCoro::Task<void> SectionSaves::saveAgain(std::shared_ptr<SectionSaves> self, Key key, std::string text) {
  try {
    co_await self->save(key.first, key.second, std::move(text));
  } catch (...) {
    console::printLine("The edit of section " + key.second + " of patient ID " + key.first +
                       " could not be saved again: " + async::errorText(std::current_exception()));
  }
}

const state::Provider<std::shared_ptr<SectionSaves>> sectionSavesProvider(
    "sectionSavesProvider", state::Lifetime::keepAlive,
    [](state::Ref ref) { return std::make_shared<SectionSaves>(std::move(ref)); });

}  // namespace zovra::app
