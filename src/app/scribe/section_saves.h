#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <QCoro/QCoroTask>

#include "async/completion.h"
#include "state/provider.h"
#include "state/ref.h"

namespace zovra::app {

// The physician's hand edits of note sections on their way to the patient's document. An edit
// is saved without waiting, and the live record shows it only once the database echoes the
// write: the note keys wait here for the patient's saves and then read the record from the
// database, so that what reaches the record application is the text last seen in the editors.
// An edit whose save failed stays here until a later save of that section succeeds: the
// patient's page shows it in place of the stored text, and the note keys save it again. An edit
// of a patient that no longer exists is dropped. Lives on the loop for the whole run.
class SectionSaves : public std::enable_shared_from_this<SectionSaves> {
 public:
  // How a patient's edits stand once settle() has waited for them.
  enum class State { saved, stillSaving, failed };
  struct Settled {
    State state = State::saved;
    // The section of an edit still being saved, or of one that failed.
    std::string sectionKey;
  };

  explicit SectionSaves(state::Ref ref);

  // Merge-writes the edited text of the section stored under `sectionKey` into the patient's
  // document, in the section's stored form; fails as the write does.
  QCoro::Task<void> save(std::string patientId, std::string sectionKey, std::string text);

  // The text of the section's last edit that is not stored yet: still being saved, or failed.
  std::optional<std::string> unsaved(const std::string& patientId, const std::string& sectionKey) const;
  bool failed(const std::string& patientId, const std::string& sectionKey) const;

  // Saves the patient's failed edits again, then waits until none of the patient's edits is
  // being saved, for at most `limit`.
  QCoro::Task<Settled> settle(std::string patientId, std::chrono::milliseconds limit);

 private:
  using Key = std::pair<std::string, std::string>;
  struct Edit {
    std::string text;
    std::uint64_t serial = 0;
    bool failed = false;
  };

  // The patient's first edit that is being saved (`failed` false) or has failed.
  std::optional<Key> editOf(const std::string& patientId, bool failed) const;
  void announceChange();
  static QCoro::Task<void> saveAgain(std::shared_ptr<SectionSaves> self, Key key, std::string text);

  state::Ref _ref;
  std::map<Key, Edit> _edits;
  std::uint64_t _lastSerial = 0;
  // Completed, and replaced, whenever a save ends.
  std::shared_ptr<async::Completion> _changed = async::Completion::create();
};

// The one record of the run's section edits.
extern const state::Provider<std::shared_ptr<SectionSaves>> sectionSavesProvider;

}  // namespace zovra::app
