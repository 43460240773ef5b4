#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QAbstractListModel>
#include <QDateTime>

#include "app/providers/fb_patient_list.h"

namespace zovra::app {

// The grouped patient list flattened into rows: each day's header followed by that day's
// patients, in the order of the groups. It keeps the groups as given and finds a row's patient
// by position, so that thousands of patients cost one row entry each.
class PatientListModel final : public QAbstractListModel {
 public:
  enum Role {
    kindRole = Qt::UserRole + 1,  // RowKind
    patientIdRole,
    hintRole,       // the auto-delete hint, empty without one
    selectedRole,
  };
  enum class RowKind { header, patient };

  explicit PatientListModel(QObject* parent = nullptr);

  // Resets the rows when the groups differ from those shown; gives whether they did.
  bool setDays(PatientDayMap days);
  void setSelectedId(std::string id);
  // The moment the day labels and hints are computed for.
  void setNow(QDateTime now);
  const QDateTime& now() const { return _now; }

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  RowKind kindAt(int row) const;
  // The patient of a patient row, else none.
  const Patient* patientAt(int row) const;
  const LocalDateTime& dayAt(int row) const;
  bool isSelected(int row) const;
  // The header of the day `row` belongs to, and the header of the day after it (-1 at the end).
  int headerOf(int row) const;
  int nextHeaderAfter(int row) const;
  // The row that shows the patient, or -1.
  int rowOf(const std::string& patientId) const;

  // When a day label or hint next changes as time goes on from now(): the next local midnight
  // or the earliest hint change, whichever comes first.
  QDateTime nextChange() const;

 private:
  struct Row {
    int group;
    int patient;  // -1 for the day's header
  };

  PatientDayMap _days;
  std::vector<Row> _rows;
  std::vector<int> _headerRows;  // the row of each group's header
  std::string _selectedId;
  QDateTime _now;
};

}  // namespace zovra::app
