/*
 * Flattens the day groups into one list in which each day gives a header row followed by one row
 * per patient. _rows maps each row to its group and to a patient index, which is -1 for a header;
 * _headerRows holds the row of each group's header, for the pinned header and the header that
 * pushes it away. Views read names, labels, ids, hints and selection through roles. The selected
 * id and the current time are set separately from the days and only signal the rows they change.
 */
#include "app/features/main_frame/patient_list_model.h"

#include <algorithm>

#include "app/features/main_frame/my_date_header.h"
#include "app/features/main_frame/patient_tile.h"

namespace zovra::app {

PatientListModel::PatientListModel(QObject* parent) : QAbstractListModel(parent) {}

bool PatientListModel::setDays(PatientDayMap days) {
  // Equal days return false without a reset, so views keep their state when nothing has changed.
  if (days == _days) return false;
  beginResetModel();
  _days = std::move(days);
  _rows.clear();
  _headerRows.clear();
  for (int group = 0; group < static_cast<int>(_days.size()); ++group) {
    // For example, days with 2 and 1 patients give rows header, patient, patient, header, patient
    // and _headerRows {0, 3}.
    _headerRows.push_back(static_cast<int>(_rows.size()));
    _rows.push_back({group, -1});
    const int count = static_cast<int>(_days[static_cast<std::size_t>(group)].patients.size());
    for (int patient = 0; patient < count; ++patient) _rows.push_back({group, patient});
  }
  endResetModel();
  return true;
}

void PatientListModel::setSelectedId(std::string id) {
  if (id == _selectedId) return;
  // Both the previously selected row and the newly selected one are repainted; a row of -1 (empty
  // id or no such patient) is skipped.
  const int before = rowOf(_selectedId);
  _selectedId = std::move(id);
  const int after = rowOf(_selectedId);
  for (int row : {before, after}) {
    if (row >= 0) emit dataChanged(index(row), index(row), {selectedRole});
  }
}

void PatientListModel::setNow(QDateTime now) {
  _now = std::move(now);
  // Day labels and hints both depend on the current time, so every row is signalled as changed.
  if (!_rows.empty()) emit dataChanged(index(0), index(rowCount() - 1));
}

int PatientListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(_rows.size());
}

QVariant PatientListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const int row = index.row();
  const Patient* patient = patientAt(row);
  switch (role) {
    case Qt::DisplayRole:
      // A header row shows its day label for the model's current time, and a patient row shows the
      // name.
      return patient ? QString::fromStdString(patient->name()) : MyDateHeader(dayAt(row)).label(_now);
    case kindRole:
      return static_cast<int>(kindAt(row));
    case patientIdRole:
      return patient ? QString::fromStdString(patient->id()) : QVariant();
    case hintRole:
      return patient ? PatientTile(*patient).autoDeleteHint(_now).value_or(QString()) : QVariant();
    case selectedRole:
      return isSelected(row);
    default:
      return {};
  }
}

PatientListModel::RowKind PatientListModel::kindAt(int row) const {
  return _rows[static_cast<std::size_t>(row)].patient < 0 ? RowKind::header : RowKind::patient;
}

const Patient* PatientListModel::patientAt(int row) const {
  if (row < 0 || row >= rowCount()) return nullptr;
  const Row& entry = _rows[static_cast<std::size_t>(row)];
  if (entry.patient < 0) return nullptr;
  return &_days[static_cast<std::size_t>(entry.group)].patients[static_cast<std::size_t>(entry.patient)];
}

const LocalDateTime& PatientListModel::dayAt(int row) const {
  return _days[static_cast<std::size_t>(_rows[static_cast<std::size_t>(row)].group)].day;
}

bool PatientListModel::isSelected(int row) const {
  const Patient* patient = patientAt(row);
  return patient && patient->id() == _selectedId;
}

// In the example above, rows 3 and 4 give 3, and rows 0 to 2 give 0.
int PatientListModel::headerOf(int row) const {
  return _headerRows[static_cast<std::size_t>(_rows[static_cast<std::size_t>(row)].group)];
}

int PatientListModel::nextHeaderAfter(int row) const {
  const auto group = static_cast<std::size_t>(_rows[static_cast<std::size_t>(row)].group);
  // In the example above, row 1 gives 3, and row 4, in the last group, gives -1.
  return group + 1 < _headerRows.size() ? _headerRows[group + 1] : -1;
}

int PatientListModel::rowOf(const std::string& patientId) const {
  // An empty id matches no row, so clearing the selection repaints only the old row.
  if (patientId.empty()) return -1;
  for (int row = 0; row < rowCount(); ++row) {
    const Patient* patient = patientAt(row);
    if (patient && patient->id() == patientId) return row;
  }
  return -1;
}

QDateTime PatientListModel::nextChange() const {
  // The next change is at most the next local midnight, when "Today" and "Yesterday" move on; an
  // earlier hint change from any patient tile takes its place.
  QDateTime next(_now.date().addDays(1), QTime(0, 0));
  for (const PatientsOfDay& day : _days) {
    for (const Patient& patient : day.patients) {
      if (auto change = PatientTile(patient).nextHintChange(_now); change && *change < next) next = *change;
    }
  }
  return next;
}

}  // namespace zovra::app
