#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "app/providers/account_preference.h"
#include "state/notifier.h"

namespace zovra::app {

// The physician's texts kept in the user record: the preliminary phrase, the six per-section
// instructions, the example notes and the note insertion order. Each shows its default until
// the record has been read. A setter waits for the record, merges its field into the user
// document and then holds the new value; it fails, changing nothing, while nobody is signed in,
// when the record cannot be read or when the write fails. The record itself is not read again.

// A text field of the user record.
class AccountText : public AccountPreference<std::string> {
 public:
  using Member = const std::optional<std::string>& (UserModel::*)() const;
  AccountText(const char* field, const char* fallback, Member member)
      : _field(field), _fallback(fallback), _member(member) {}

  // Stores `text` as it stands, blanks included.
  QCoro::Task<void> setString(std::string text);

 protected:
  std::string defaultValue() const override { return _fallback; }
  std::string fromRecord(const UserModel& record) const override { return (record.*_member)().value_or(_fallback); }

 private:
  const char* _field;
  const char* _fallback;
  Member _member;
};

// The phrase pasted first when the note is inserted.
class PrelimPref final : public AccountText {
 public:
  PrelimPref() : AccountText("prelimPref", "..prelim", &UserModel::prelimPref) {}
};

class HistoryPref final : public AccountText {
 public:
  HistoryPref() : AccountText("historyPref", "", &UserModel::historyPref) {}
};

class RosPref final : public AccountText {
 public:
  RosPref() : AccountText("rosPref", "", &UserModel::rosPref) {}
};

class PhysicalExamPref final : public AccountText {
 public:
  PhysicalExamPref() : AccountText("physicalExamPref", "", &UserModel::physicalExamPref) {}
};

class ProceduresPref final : public AccountText {
 public:
  ProceduresPref() : AccountText("proceduresPref", "", &UserModel::proceduresPref) {}
};

class ReassessmentsPref final : public AccountText {
 public:
  ReassessmentsPref() : AccountText("reassessmentsPref", "", &UserModel::reassessmentsPref) {}
};

class AssessmentAndPlanPref final : public AccountText {
 public:
  AssessmentAndPlanPref() : AccountText("assessmentAndPlanPref", "", &UserModel::assessmentAndPlanPref) {}
};

// `notes` with the example note at `index` set to `text`, or removed when `text` is blank;
// blank entries are dropped, a note beyond the end follows the last one, and at most three
// remain. Throws std::invalid_argument for a negative index.
std::vector<std::string> withExampleNote(std::vector<std::string> notes, int index, const std::string& text);

// Up to three example notes of the physician's own.
class ExampleNotesPref final : public AccountPreference<std::vector<std::string>> {
 public:
  static constexpr const char* kField = "exampleNotes";
  QCoro::Task<void> setNote(int index, std::string text);

 protected:
  std::vector<std::string> defaultValue() const override { return {}; }
  std::vector<std::string> fromRecord(const UserModel& record) const override;
};

// The order in which the note goes into the EMR: "prelim", the section keys and "tab".
class NoteInsertionOrderPref final : public AccountPreference<std::vector<std::string>> {
 public:
  static constexpr const char* kField = "noteInsertionOrder";
  static const std::vector<std::string>& defaultOrder();

  // An empty order is stored as it is; the next read of the record gives the default order.
  QCoro::Task<void> setOrder(std::vector<std::string> order);
  QCoro::Task<void> resetToDefault();

 protected:
  std::vector<std::string> defaultValue() const override { return defaultOrder(); }
  std::vector<std::string> fromRecord(const UserModel& record) const override;
};

extern const state::NotifierProvider<PrelimPref> prelimPrefProvider;
extern const state::NotifierProvider<HistoryPref> historyPrefProvider;
extern const state::NotifierProvider<RosPref> rosPrefProvider;
extern const state::NotifierProvider<PhysicalExamPref> physicalExamPrefProvider;
extern const state::NotifierProvider<ProceduresPref> proceduresPrefProvider;
extern const state::NotifierProvider<ReassessmentsPref> reassessmentsPrefProvider;
extern const state::NotifierProvider<AssessmentAndPlanPref> assessmentAndPlanPrefProvider;
extern const state::NotifierProvider<ExampleNotesPref> exampleNotesPrefProvider;
extern const state::NotifierProvider<NoteInsertionOrderPref> noteInsertionOrderPrefProvider;

}  // namespace zovra::app
