#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/models/local_date_time.h"
#include "app/models/patient.h"
#include "state/notifier.h"
#include "state/provider.h"
#include "state/stream_provider.h"

namespace zovra::app {

// The patients of one local day, whose key is that day at 00:00 local time.
struct PatientsOfDay {
  LocalDateTime day;
  std::vector<Patient> patients;

  bool operator==(const PatientsOfDay&) const = default;
};

// Days in the order of their first patient in the list, so newest first.
using PatientDayMap = std::vector<PatientsOfDay>;

// The signed-in user's live patient list, newest "updatedAt" first.
extern const state::StreamProvider<std::vector<Patient>> fbPatientListProvider;

// The text typed into the patient search; empty again once the main frame is gone.
class SearchQuery : public state::Notifier<std::string> {
 public:
  std::string build() override { return {}; }
};
extern const state::NotifierProvider<SearchQuery> searchQueryProvider;

// Whether the grouped list shows the completed patients instead of the open ones.
class SearchCompleted : public state::Notifier<bool> {
 public:
  bool build() override { return false; }
};
extern const state::NotifierProvider<SearchCompleted> searchCompletedProvider;

// Whether the compact list also shows the completed patients; kept for the run.
class ViewCompleted : public state::Notifier<bool> {
 public:
  bool build() override { return false; }
};
extern const state::NotifierProvider<ViewCompleted> viewCompletedProvider;

// The searched and filtered patients grouped by the local day of their "updatedAt"; empty
// while the list loads or has failed.
extern const state::Provider<PatientDayMap> filteredPatientListMapProvider;

// The compact strip's patients: all, or the open ones only; empty while the list loads or has failed.
extern const state::Provider<std::vector<Patient>> filteredPatientListViewProvider;

// Why the patient list cannot be shown, while it cannot; lets a screen tell a failure apart
// from an empty list.
extern const state::Provider<std::optional<std::string>> patientListErrorProvider;

}  // namespace zovra::app
