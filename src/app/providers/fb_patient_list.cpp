#include "app/providers/fb_patient_list.h"

#include <algorithm>
#include <exception>

#include <QDate>
#include <QDateTime>
#include <QString>

#include "app/repositories/firebase_storage_repository.h"
#include "async/detached.h"

namespace zovra::app {
namespace {

using PatientList = std::vector<Patient>;

LocalDateTime localDayOf(const Patient& patient) {
  const QDate date = patient.updatedAt() ? patient.updatedAt()->toQDateTime().date()
                                         : LocalDateTime::now().toQDateTime().date();
  return LocalDateTime::fromQDateTime(QDateTime(date, QTime(0, 0)));
}

// Case is mapped the Unicode way, whatever the locale.
bool nameContains(const Patient& patient, const QString& loweredQuery) {
  return QString::fromStdString(patient.name()).toLower().contains(loweredQuery);
}

PatientDayMap groupByDay(const PatientList& patients, const std::string& query, bool completed) {
  const QString loweredQuery = QString::fromStdString(query).toLower();
  PatientDayMap days;
  for (const Patient& patient : patients) {
    if (patient.completed() != completed || !nameContains(patient, loweredQuery)) continue;
    const LocalDateTime day = localDayOf(patient);
    auto entry = std::find_if(days.begin(), days.end(), [&](const PatientsOfDay& known) { return known.day == day; });
    if (entry == days.end()) entry = days.insert(days.end(), PatientsOfDay{day, {}});
    entry->patients.push_back(patient);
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

const state::NotifierProvider<ViewCompleted> viewCompletedProvider("viewCompletedProvider", state::Lifetime::keepAlive);

const state::Provider<PatientDayMap> filteredPatientListMapProvider(
    "filteredPatientListMapProvider", state::Lifetime::autoDispose, [](state::Ref ref) {
      const std::string query = ref.watch(searchQueryProvider);
      const bool completed = ref.watch(searchCompletedProvider);
      return ref.watch(fbPatientListProvider)
          .when([&](const PatientList& patients) { return groupByDay(patients, query, completed); },
                [](std::exception_ptr) { return PatientDayMap{}; }, [] { return PatientDayMap{}; });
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
