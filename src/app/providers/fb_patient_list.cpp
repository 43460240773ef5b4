/*
 * Derives the patient screens' views from one live stream of the user's patients. The stream feeds
 * an index, built once per list, of lowercased names and local update days. The grouped view
 * filters that index by the search text and the completed toggle, then buckets the result by day.
 * The compact view and the error provider read the stream directly. Every derived provider gives
 * an empty result while the stream loads or fails, so only the error provider can tell a failure
 * from an empty list.
 */
#include "app/providers/fb_patient_list.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>

#include <QDate>
#include <QDateTime>
#include <QString>

#include "app/repositories/firebase_storage_repository.h"
#include "async/detached.h"

namespace zovra::app {
namespace {

using PatientList = std::vector<Patient>;

// Midnight of the given local date, the key shared by every patient updated that day; for example,
// an update at 15:40 and one at 09:05 on the same date both map to that date at 00:00.
LocalDateTime midnightOf(const QDate& date) { return LocalDateTime::fromQDateTime(QDateTime(date, QTime(0, 0))); }

// A patient with what the search and the grouping need of it, worked out once per list
// rather than once per keystroke.
struct IndexedPatient {
  Patient patient;
  QString loweredName;                // case mapped the Unicode way, whatever the locale
  std::optional<LocalDateTime> day;  // none without "updatedAt": today, whenever that is
};
using PatientIndex = std::vector<IndexedPatient>;

std::shared_ptr<const PatientIndex> indexOf(const PatientList& patients) {
  auto index = std::make_shared<PatientIndex>();
  index->reserve(patients.size());
  for (const Patient& patient : patients) {
    std::optional<LocalDateTime> day;
    // Only the calendar date of updatedAt is kept, so two updates on the same local day share one
    // key.
    if (patient.updatedAt()) day = midnightOf(patient.updatedAt()->toQDateTime().date());
    index->push_back({patient, QString::fromStdString(patient.name()).toLower(), std::move(day)});
  }
  return index;
}

// The list's patients indexed; none while the list loads or has failed.
const state::Provider<std::shared_ptr<const PatientIndex>> patientIndexProvider(
    "patientIndexProvider", state::Lifetime::autoDispose, [](state::Ref ref) {
      return ref.watch(fbPatientListProvider)
          .when([](const PatientList& patients) { return indexOf(patients); },
                [](std::exception_ptr) { return std::shared_ptr<const PatientIndex>(); },
                [] { return std::shared_ptr<const PatientIndex>(); });
    });

PatientDayMap groupByDay(const PatientIndex& patients, const std::string& query, bool completed) {
  const QString loweredQuery = QString::fromStdString(query).toLower();
  std::optional<LocalDateTime> today;
  PatientDayMap days;
  for (const IndexedPatient& entry : patients) {
    // An empty query matches every name, since every string contains the empty one.
    if (entry.patient.completed() != completed || !entry.loweredName.contains(loweredQuery)) continue;
    // Today is worked out lazily, at most once per grouping, and only when some matching patient
    // has no updatedAt.
    if (!entry.day && !today) today = midnightOf(LocalDateTime::now().toQDateTime().date());
    const LocalDateTime& day = entry.day ? *entry.day : *today;
    // A linear search over the days found so far keeps them in order of first appearance, so a
    // newest-first list yields newest-first days.
    auto group = std::find_if(days.begin(), days.end(), [&](const PatientsOfDay& known) { return known.day == day; });
    if (group == days.end()) group = days.insert(days.end(), PatientsOfDay{day, {}});
    group->patients.push_back(entry.patient);
  }
  return days;
}

PatientList openOrAll(const PatientList& patients, bool all) {
  if (all) return patients;
  PatientList open;
  std::copy_if(patients.begin(), patients.end(), std::back_inserter(open),
               [](const Patient& patient) { return !patient.completed(); });
  return open;
}

}  // namespace

const state::StreamProvider<PatientList> fbPatientListProvider(
    "fbPatientListProvider", state::Lifetime::autoDispose,
    [](state::Ref ref) { return ref.watch(storageRepositoryProvider)->allPatients(); });

const state::NotifierProvider<SearchQuery> searchQueryProvider("searchQueryProvider", state::Lifetime::autoDispose);

const state::NotifierProvider<SearchCompleted> searchCompletedProvider("searchCompletedProvider",
                                                                       state::Lifetime::autoDispose);

// Kept for the run, unlike the search query and the completed toggle, so the compact list's choice
// outlives the screens that watch it.
const state::NotifierProvider<ViewCompleted> viewCompletedProvider("viewCompletedProvider", state::Lifetime::keepAlive);

const state::Provider<PatientDayMap> filteredPatientListMapProvider(
    "filteredPatientListMapProvider", state::Lifetime::autoDispose, [](state::Ref ref) {
      const std::string query = ref.watch(searchQueryProvider);
      const bool completed = ref.watch(searchCompletedProvider);
      const std::shared_ptr<const PatientIndex> patients = ref.watch(patientIndexProvider);
      // A null index means the stream is loading or has failed, which gives an empty map.
      return patients ? groupByDay(*patients, query, completed) : PatientDayMap{};
    });

const state::Provider<PatientList> filteredPatientListViewProvider(
    "filteredPatientListViewProvider", state::Lifetime::autoDispose, [](state::Ref ref) {
      const bool all = ref.watch(viewCompletedProvider);
      return ref.watch(fbPatientListProvider)
          .when([&](const PatientList& patients) { return openOrAll(patients, all); },
                [](std::exception_ptr) { return PatientList{}; }, [] { return PatientList{}; });
    });

const state::Provider<std::optional<std::string>> patientListErrorProvider(
    "patientListErrorProvider", state::Lifetime::autoDispose, [](state::Ref ref) {
      return ref.watch(fbPatientListProvider)
          .when([](const PatientList&) { return std::optional<std::string>(); },
                [](std::exception_ptr error) { return std::optional<std::string>(async::errorText(error)); },
                [] { return std::optional<std::string>(); });
    });

}  // namespace zovra::app
