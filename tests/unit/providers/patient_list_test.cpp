/*
 * Tests the providers that filter, group and expose the patient list. A stream controller stands
 * in for the database list, and publish adds a list and runs pending work so the providers see it.
 * Three listeners stand for the main frame, the strip and the banner and keep the providers alive.
 * Cancelling them lets the providers end, and the search settings then start again from their
 * initial values. The pinned clock fixes which day is today for grouping.
 */
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/providers/fb_patient_list.h"
#include "app/providers/selected_patient.h"
#include "async/loop.h"
#include "async/stream.h"
#include "state/container.h"
#include "unit/models/model_test_support.h"

// The patient list as the screens see it, fed by a scripted list in place of the database.
namespace zovra::app {
namespace {

using async::runPendingWork;

const QDate kToday(2025, 3, 4);  // the pinned clock's day
const QDate kYesterday(2025, 3, 3);

// Every patient shares the same MRN and history, so searches for those values can be shown to
// match nothing.
Patient patient(const std::string& id, std::optional<std::string> last, std::optional<std::string> first,
                std::optional<LocalDateTime> updatedAt, bool completed = false) {
  return Patient({.id = id,
                  .mrn = "555",
                  .firstName = std::move(first),
                  .lastName = std::move(last),
                  .history = "pneumonia",
                  .completed = completed,
                  .updatedAt = updatedAt});
}

std::vector<std::string> idsOf(const std::vector<Patient>& patients) {
  std::vector<std::string> ids;
  for (const auto& p : patients) ids.push_back(p.id());
  return ids;
}

// Flattens the day groups in their order, so one comparison checks both the filtering and the
// order.
std::vector<std::string> idsOf(const PatientDayMap& days) {
  std::vector<std::string> ids;
  for (const auto& day : days) {
    for (const auto& p : day.patients) ids.push_back(p.id());
  }
  return ids;
}

class PatientListProviders : public ::testing::Test {
 protected:
  void publish(std::vector<Patient> patients) {
    list.add(std::move(patients));
    // Runs pending work so the stream's value reaches the providers before the test reads them.
    runPendingWork();
  }
  void search(const std::string& text, bool completed = false) {
    // Sets both the text and the completed flag on every call, so a row never inherits the
    // previous row's flag.
    root->notifier(searchQueryProvider)->setState(text);
    root->notifier(searchCompletedProvider)->setState(completed);
  }
  PatientDayMap days() { return root->read(filteredPatientListMapProvider); }
  std::vector<Patient> compact() { return root->read(filteredPatientListViewProvider); }
  std::optional<std::string> error() { return root->read(patientListErrorProvider); }

  PinnedClock pinned;
  async::StreamController<std::vector<Patient>> list;
  std::shared_ptr<state::Container> root = state::Container::create(
      {fbPatientListProvider.overrideWith([source = list](state::Ref) { return source.stream(); })});
  // The main frame, the compact strip and a failure banner watch them for as long as they are shown.
  async::Subscription mainFrame = root->listen(filteredPatientListMapProvider, [](const auto&, const auto&) {});
  async::Subscription strip = root->listen(filteredPatientListViewProvider, [](const auto&, const auto&) {});
  async::Subscription banner = root->listen(patientListErrorProvider, [](const auto&, const auto&) {});
};

TEST_F(PatientListProviders, SearchMatchesTheDisplayNameOnlyWhateverTheCase) {
  const auto noon = localAt(kToday, QTime(12, 0));
  publish({patient("doe", "Doe", "John", noon), patient("roe", "Roe", "Jane", noon),
           patient("nameless", std::nullopt, "Ann", noon), patient("unal", "Ünal", "Élodie", noon)});
  struct Row {
    std::string query;
    std::vector<std::string> ids;
  };
  // From the rows: the query is matched against the display name in the form last, first. Matching
  // ignores case, accented letters included, which is why e, j finds both Doe, John and Roe, Jane
  // while doe john finds nothing. A leading blank is not trimmed. A missing last name is shown as
  // null.
  const std::vector<Row> rows{
      {"", {"doe", "roe", "nameless", "unal"}},
      {"DOE", {"doe"}},
      {"john", {"doe"}},
      {"e, j", {"doe", "roe"}},
      {"doe john", {}},
      {" doe", {}},
      {"null", {"nameless"}},
      {"ÜNAL, É", {"unal"}},
      {"555", {}},        // the MRN is not searched
      {"pneumonia", {}},  // nor the note
  };
  for (const auto& row : rows) {
    search(row.query);
    EXPECT_EQ(idsOf(days()), row.ids) << '"' << row.query << '"';
  }
}

TEST_F(PatientListProviders, CompletedFilterShowsEitherTheOpenOrTheCompletedPatients) {
  const auto noon = localAt(kToday, QTime(12, 0));
  publish({patient("open", "Doe", "Al", noon), patient("done", "Doe", "Bo", noon, true)});
  struct Row {
    std::string query;
    bool completed;
    std::vector<std::string> ids;
  };
  // The completed flag selects one set or the other, never both, and bo matches only the completed
  // Doe, Bo.
  const std::vector<Row> rows{
      {"", false, {"open"}}, {"", true, {"done"}},  {"doe", false, {"open"}},
      {"doe", true, {"done"}}, {"bo", false, {}}, {"bo", true, {"done"}},
  };
  for (const auto& row : rows) {
    search(row.query, row.completed);
    EXPECT_EQ(idsOf(days()), row.ids) << '"' << row.query << "\" completed " << row.completed;
  }
}

TEST_F(PatientListProviders, GroupsByLocalDayInListOrderWithUndatedPatientsUnderToday) {
  publish({patient("early-today", "A", "A", localAt(kToday, QTime(0, 1))),
           patient("late-yesterday", "B", "B", localAt(kYesterday, QTime(23, 59))),
           patient("undated", "C", "C", std::nullopt),
           patient("morning-yesterday", "D", "D", localAt(kYesterday, QTime(8, 0)))});
  const PatientDayMap grouped = days();
  // Today's group comes first because the list gives its patient first. The undated patient joins
  // today. Yesterday's patients keep list order, not time order.
  ASSERT_EQ(grouped.size(), 2u);
  // Each group's day is that day's local midnight.
  EXPECT_EQ(grouped[0].day, localAt(kToday, QTime(0, 0)));
  EXPECT_EQ(idsOf(grouped[0].patients), (std::vector<std::string>{"early-today", "undated"}));
  EXPECT_EQ(grouped[1].day, localAt(kYesterday, QTime(0, 0)));
  EXPECT_EQ(idsOf(grouped[1].patients), (std::vector<std::string>{"late-yesterday", "morning-yesterday"}));
}

TEST_F(PatientListProviders, CompactListHidesCompletedPatientsUnlessAskedKeepingTheOrder) {
  const auto noon = localAt(kToday, QTime(12, 0));
  publish({patient("a", "A", "A", noon), patient("b", "B", "B", noon, true), patient("c", "C", "C", noon)});
  EXPECT_EQ(idsOf(compact()), (std::vector<std::string>{"a", "c"}));
  // The strip shows completed patients only while viewCompleted is set.
  root->notifier(viewCompletedProvider)->setState(true);
  EXPECT_EQ(idsOf(compact()), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(PatientListProviders, LoadingAndFailureShowNoPatientsAndTheFailureIsExposed) {
  // Before the first value the stream provider is loading, and everything derived from it is
  // empty.
  EXPECT_TRUE(root->read(fbPatientListProvider).isLoading());
  EXPECT_TRUE(days().empty());
  EXPECT_TRUE(compact().empty());
  EXPECT_EQ(error(), std::nullopt) << "loading is no failure";

  publish({patient("a", "A", "A", localAt(kToday, QTime(12, 0)))});
  EXPECT_EQ(idsOf(days()), (std::vector<std::string>{"a"}));
  // An error empties the derived lists and gives the banner the exception's message.
  list.addError(std::make_exception_ptr(std::runtime_error("permission-denied: Missing or insufficient permissions.")));
  runPendingWork();
  EXPECT_TRUE(days().empty());
  EXPECT_TRUE(compact().empty());
  EXPECT_EQ(error(), "permission-denied: Missing or insufficient permissions.");

  publish({patient("b", "B", "B", localAt(kToday, QTime(12, 0)))});
  EXPECT_EQ(idsOf(days()), (std::vector<std::string>{"b"})) << "the list goes on after a failure";
  // A later value clears the error.
  EXPECT_EQ(error(), std::nullopt);
}

TEST_F(PatientListProviders, SearchSettingsStartAnewWithTheMainFrameButTheStripSettingStays) {
  publish({});
  search("doe", true);
  root->notifier(viewCompletedProvider)->setState(true);
  // Once every listener is gone, running pending work lets the providers be disposed.
  mainFrame.cancel();
  strip.cancel();
  banner.cancel();
  runPendingWork();
  EXPECT_FALSE(list.hasListeners()) << "an unwatched list ends its subscription";
  // The search query provider no longer exists, so the query it held is gone.
  EXPECT_FALSE(root->exists(searchQueryProvider));

  mainFrame = root->listen(filteredPatientListMapProvider, [](const auto&, const auto&) {});
  EXPECT_TRUE(list.hasListeners());
  // Listening again resubscribes to the list. The search settings start empty again, while
  // viewCompleted keeps true and so outlives them.
  EXPECT_EQ(root->read(searchQueryProvider), "");
  EXPECT_FALSE(root->read(searchCompletedProvider));
  EXPECT_TRUE(root->read(viewCompletedProvider));
}

TEST(SelectedPatient, NoPatientIsTheEmptyPatientWithoutAnyDatabase) {
  PinnedClock pinned;
  // Nothing is overridden: reaching the repository would fail.
  auto root = state::Container::create();
  // With nothing selected, the selected id is the string 0.
  EXPECT_EQ(root->read(selectedPatientIdProvider), "0");

  std::optional<Patient> shown;
  // Only a value state is recorded, so a loading or error state leaves shown empty and the
  // assertion below fails.
  auto view = root->listen(patientProvider("0"), [&](const auto&, const auto& next) {
    if (next.hasValue()) shown = *next.value();
  });
  runPendingWork();
  ASSERT_TRUE(shown.has_value());
  EXPECT_EQ(*shown, Patient::empty());

  // The family hands back one member per id, whether the id comes as a literal or as a
  // std::string, and names each member after the family and its id.
  EXPECT_EQ(&patientProvider("p1"), &patientProvider(std::string("p1"))) << "one member per id";
  EXPECT_EQ(patientProvider("p1").name(), "patientProvider(p1)");
  EXPECT_EQ(patientProvider.name(), "patientProvider");
}

}  // namespace
}  // namespace zovra::app
