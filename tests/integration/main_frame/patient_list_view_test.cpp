/*
 * Integration tests of the rail's patient list over the emulated database, built on MainFrameTest
 * with the manual clock starting a minute before midnight at the end of a 25-hour day. Patients
 * are stored either with a chosen updatedAt through storePatient or through the application's own
 * addPatient. Once the window is shown, the tests wait on rows(), rowOf and the hint role while
 * the clock is advanced, so that day labels and countdowns change with no new data. Other tests
 * resize the window, override the user provider to fail, and drive search, filters, row clicks and
 * the context menu. An application-wide Show filter counts appearances of "All clear!".
 */
#include <optional>
#include <string>
#include <vector>

#include <QContextMenuEvent>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>

#include "app/providers/user_info_provider.h"
#include "app/widgets/button.h"
#include "app/widgets/labels.h"
#include "async/completion.h"
#include "backend/core/backend_error.h"
#include "integration/main_frame/main_frame_fixture.h"
#include "support/layout_checks.h"

// The rail's patient list over the signed-in user's stored patients.
namespace zovra::app {
namespace {

// Sunday 2026-11-01, a minute before midnight in New York: the clocks went back at 2:00 that
// night, so the day had 25 hours.
const QDateTime kLateOnDstEnd(QDate(2026, 11, 1), QTime(23, 59));

class PatientListTest : public MainFrameTest {
 protected:
  // Every test starts from the same "now", and the stored times below are offsets from it.
  PatientListTest() : MainFrameTest(kLateOnDstEnd) {}

  QListView* view() const { return list()->list(); }
  // The row's rectangle in viewport coordinates. Its center is where clicks, context-menu events
  // and tooltip events are aimed.
  QRect rowRect(int row) const { return view()->visualRect(list()->model()->index(row)); }
  // A negative result means the patient is not shown, which the tests check with < 0 or -1.
  int rowOf(const std::string& id) const { return list()->model()->rowOf(id); }

  // The secondary button's click as the window system reports it to the list.
  void rightClick(int row) {
    const QPoint at = rowRect(row).center();
    // The event is built with both local and global positions and sent straight to the viewport,
    // so the list reacts as it would to the window system's right-button event.
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, view()->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view()->viewport(), &event);
  }

  // The stored "completed" flag of a patient (absent until it was first set).
  std::optional<backend::Value> completedFlag(const std::string& id) {
    // Reads the emulator directly, so the flag reflects the database rather than what the list
    // shows.
    const auto fields = read("patients/" + id);
    const auto flag = fields.find("completed");
    return flag == fields.end() ? std::nullopt : std::optional(flag->second);
  }

  // The context menu while it is open.
  QWidget* menu() const {
    // The menu is found by object name among the window's visible children.
    QWidget* shown = find<QWidget>("PatientContextMenu");
    return shown && shown->isVisible() ? shown : nullptr;
  }

  // An entry of the open menu (a closed one may linger until the loop deletes it).
  QWidget* entry(const char* name) const { return menu() ? menu()->findChild<QWidget*>(QString::fromLatin1(name)) : nullptr; }

  std::string message() const { return messageArea.currentMessage().value_or(""); }

  std::string add(const std::string& last, const std::string& first) {
    // Unlike storePatient, the application's own add path sets everything except the two names.
    return addPatient({{"lastName", last}, {"firstName", first}});
  }
};

TEST_F(PatientListTest, DaysAreLocalCalendarDaysWhoseLabelsFollowTheClockAcrossDstAndNewYear) {
  storePatient("a", "Alpha", "Ann", QDateTime(QDate(2026, 11, 1), QTime(23, 58)));
  // This patient was stored nearly 24 hours earlier on the 25-hour day, yet shares the calendar
  // date with the one above, so both sit under "Today". Days are grouped by local date, not by
  // 24-hour spans.
  storePatient("b", "Bravo", "Bob", QDateTime(QDate(2026, 11, 1), QTime(0, 5)));
  storePatient("c", "Charlie", "Cy", QDateTime(QDate(2026, 10, 31), QTime(23, 59)));
  storePatient("d", "Delta", "Di", QDateTime(QDate(2025, 12, 31), QTime(12, 0)));
  showApp();
  const std::vector<std::string> before{"Today", "Alpha, Ann", "Bravo, Bob", "Yesterday", "Charlie, Cy",
                                        "December 31, 2025", "Delta, Di"};
  ASSERT_TRUE(waitFor([&] { return rows() == before; })) << ::testing::PrintToString(rows());
  EXPECT_EQ(list()->pinnedHeader(), "Today");
  EXPECT_TRUE(app->picture("patient-list-days"));

  // Past midnight after the 25-hour day: nothing was stored, yet the labels move on.
  clock->advance(std::chrono::minutes(2));
  // The two minutes put the clock one minute past midnight. Processing events lets the list
  // relabel itself: "Today" becomes "Yesterday", and the earlier day becomes a date without its
  // year.
  QApplication::processEvents();
  EXPECT_EQ(rows(), (std::vector<std::string>{"Yesterday", "Alpha, Ann", "Bravo, Bob", "October 31", "Charlie, Cy",
                                              "December 31, 2025", "Delta, Di"}));

  // Into the new year: last year's days carry their year, the day before is "Yesterday".
  storePatient("e", "Echo", "Eve", QDateTime(QDate(2026, 12, 31), QTime(22, 0)));
  // The new patient and its day header add two rows to the seven.
  ASSERT_TRUE(waitFor([&] { return rows().size() == 9; }));
  // The clock is moved from its start to one minute past midnight on the new year's first day,
  // minus the two minutes already advanced.
  clock->advance(std::chrono::milliseconds(kLateOnDstEnd.msecsTo(QDateTime(QDate(2027, 1, 1), QTime(0, 1)))) -
                 std::chrono::minutes(2));
  QApplication::processEvents();
  EXPECT_EQ(rows(), (std::vector<std::string>{"Yesterday", "Echo, Eve", "November 1, 2026", "Alpha, Ann", "Bravo, Bob",
                                              "October 31, 2026", "Charlie, Cy", "December 31, 2025", "Delta, Di"}));
}

TEST_F(PatientListTest, HintsCountTheDaysDownAndChangeWhenADayIsUp) {
  const QDateTime now = kLateOnDstEnd;
  // The age is 3 days 23 h 30 min, so the half-hour advance below makes it exactly four whole
  // days.
  storePatient("open", "Open", "Olga", now.addSecs(-(3 * 24 * 3600 + 23 * 3600 + 30 * 60)));
  // At five days old this patient already shows "in 2 days". That fits the first patient showing
  // "in 3 days" at four days old.
  storePatient("old", "Old", "Oscar", now.addSecs(-(5 * 24 * 3600)));
  // Stored as completed, this patient appears only under the Completed filter.
  storePatient("done", "Done", "Dora", now.addSecs(-23 * 3600), true);
  showApp();
  const auto hints = [&] {
    std::vector<std::string> shown;
    for (const char* id : {"open", "old"}) {
      const int row = rowOf(id);
      // "?" stands for a patient missing from the list, so the failure message shows which patient
      // went missing.
      shown.push_back(row < 0 ? "?" : list()->model()->index(row).data(PatientListModel::hintRole).toString().toStdString());
    }
    return shown;
  };
  ASSERT_TRUE(waitFor([&] { return hints() == std::vector<std::string>{"", "Auto-delete in 2 days"}; }))
      << ::testing::PrintToString(hints());
  EXPECT_TRUE(app->picture("patient-list-hints-open"));

  clock->advance(std::chrono::minutes(30));
  QApplication::processEvents();
  EXPECT_EQ(hints(), (std::vector<std::string>{"Auto-delete in 3 days", "Auto-delete in 2 days"}))
      << "the hint appears when the fourth whole day is up, before midnight";

  QTest::mouseClick(find<Button>("CompletedFilter"), Qt::LeftButton);
  ASSERT_TRUE(waitFor([&] { return rowOf("done") >= 0; }));
  const auto doneHint = [&] {
    return list()->model()->index(rowOf("done")).data(PatientListModel::hintRole).toString().toStdString();
  };
  EXPECT_EQ(doneHint(), "Auto-delete tomorrow");
  EXPECT_TRUE(app->picture("patient-list-hints-completed"));
  // The completed patient's age moves from 23 h 30 min to 24 h 01 min, and its hint goes from
  // "tomorrow" to "today".
  clock->advance(std::chrono::minutes(31));
  QApplication::processEvents();
  EXPECT_EQ(doneHint(), "Auto-delete today");
}

TEST_F(PatientListTest, TheRailKeepsItsControlsWholeAtTheWindowsSizesAndACutRowShowsWholeInATooltip) {
  const std::string longName = "Vanderberg-Castellanos, Maximiliana Josephine";
  storePatient("long", "Vanderberg-Castellanos", "Maximiliana Josephine", kLateOnDstEnd.addSecs(-5 * 24 * 3600));
  storePatient("short", "Ng", "Al", kLateOnDstEnd.addSecs(-3600));
  showApp({800, 600});
  ASSERT_TRUE(waitFor([&] { return rowOf("long") >= 0 && rowOf("short") >= 0; }));
  // A fifth of the width beside the divider, never narrower than the rail's controls need.
  struct Size {
    QSize window;
    int rail;
    const char* picture;
  };
  // At 800 and 700 pixels a fifth of the width (160 and 140) is less than the controls need, so
  // the rail keeps 220. At 1280 a fifth is 256, and the expected width is 255.
  for (const Size& size : {Size{{800, 600}, 220, "main-frame-800x600"}, Size{{700, 500}, 220, "main-frame-700x500"},
                           Size{{1280, 720}, 255, nullptr}}) {
    // Tags every failure in the loop with the expected rail width, so the failing size can be told
    // apart.
    SCOPED_TRACE(size.rail);
    app->resize(size.window);
    QWidget* rail = find<NavRail>();
    ASSERT_NE(rail, nullptr);
    EXPECT_EQ(rail->width(), size.rail);
    EXPECT_EQ(clippedWidgets(*rail), std::vector<std::string>{});
    EXPECT_EQ(elisionsWithoutTooltip(*rail), std::vector<std::string>{});
    for (const char* name : {"ActiveFilter", "CompletedFilter"}) {
      // Equal shown and full texts mean the filter buttons' labels are not elided.
      EXPECT_EQ(find<Button>(name)->shownText().toStdString(), find<Button>(name)->text().toStdString());
    }
    if (size.picture) {
      EXPECT_TRUE(app->picture(size.picture));
    }
  }

  // The rows cut a long name and its countdown; pointing at the row shows both whole.
  app->resize({800, 600});
  const auto tooltipOver = [&](int row) {
    // Hides any earlier tooltip and waits for it to go, so that a stale tooltip from another row
    // cannot pass for this row's. An empty result means no tooltip appeared.
    QToolTip::hideText();
    EXPECT_TRUE(waitFor([] { return !QToolTip::isVisible(); }, 3000));
    const QPoint at = rowRect(row).center();
    QHelpEvent event(QEvent::ToolTip, at, view()->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view()->viewport(), &event);
    return QToolTip::isVisible() ? QToolTip::text().toStdString() : std::string();
  };
  // This row was stored five days back, and its tooltip joins the full name and the countdown with
  // a newline.
  EXPECT_EQ(tooltipOver(rowOf("long")), longName + "\nAuto-delete in 2 days");
  EXPECT_EQ(tooltipOver(rowOf("short")), "") << "nothing cut, nothing to show";
  QToolTip::hideText();
}

// The user's record, once `gate` opens, fails for want of a connection.
QCoro::Task<UserModel> unreachableUserAfter(std::shared_ptr<async::Completion> gate) {
  // The provider stays loading until the test completes the gate, then fails with an Unavailable
  // error.
  co_await gate->wait();
  throw backend::FirestoreError(backend::ErrorCode::Unavailable, "connection reset by peer");
}

TEST_F(PatientListTest, TheUserTileShowsTheRecordLoadingAndItsFailureInWords) {
  auto gate = async::Completion::create();
  // The override lives in a child container of root, so only the rail built on `page` sees the
  // failing user record.
  auto page = state::Container::create(
      root, {userInfoProvider.overrideWith([gate](state::Ref) { return unreachableUserAfter(gate); })});
  // The rail at its narrowest, high enough for the full user row.
  ScreenWindow shown(std::make_unique<NavRail>(page), {220, 600});
  EXPECT_NE(shown.find<QWidget>("UserLoading"), nullptr);
  EXPECT_TRUE(shown.picture("user-tile-loading"));

  gate->complete();
  ASSERT_TRUE(waitFor([&] { return shown.find<QWidget>("UserError") != nullptr; }));
  // The cast gives access to the label's full text. It fails if the tile's error widget is another
  // kind.
  auto* error = dynamic_cast<ElidedLabel*>(shown.find<QWidget>("UserError"));
  ASSERT_NE(error, nullptr);
  const std::string words = "Error: No connection to the server. Check the internet and try again.";
  EXPECT_EQ(error->text().toStdString(), words);
  // The log keeps the raw error code and message, while the tile shows plain words.
  EXPECT_TRUE(printed("Error shown on the user tile: [firestore/unavailable] connection reset by peer"));
  EXPECT_TRUE(shown.picture("user-tile-error"));
  EXPECT_EQ(elisionsWithoutTooltip(shown.window), std::vector<std::string>{});
  // The compact form shows the icon alone, and the error when the pointer rests on it.
  shown.resize({220, 500});
  EXPECT_TRUE(shown.picture("user-tile-error-compact"));
  QWidget* compact = nullptr;
  // Several tiles may carry this name, so the loop keeps the last visible one.
  for (QWidget* tile : shown.window.findChildren<QWidget*>("UserTile")) {
    if (tile->isVisible()) compact = tile;
  }
  ASSERT_NE(compact, nullptr);
  EXPECT_EQ(tooltipOver(*compact).toStdString(), words);
}

TEST_F(PatientListTest, SearchAndFilterShapeTheListAndTheFieldShowsTheSearchInForce) {
  const std::string john = add("Doe", "John");
  const std::string jane = add("Roe", "Jane");
  const std::string ed = add("Poe", "Ed");
  // Completed before the list is shown, this patient is listed only under Completed.
  async::blockingWait(repository->completePatient(ed));
  showApp();
  ASSERT_TRUE(waitFor([&] { return rowOf(john) >= 0 && rowOf(jane) >= 0; }));
  EXPECT_EQ(rowOf(ed), -1) << "the open patients only";

  auto* search = find<QLineEdit>("PatientSearch");
  ASSERT_NE(search, nullptr);
  EXPECT_EQ(search->placeholderText(), "Search patients...");
  // The query matches "Doe, John" in its last-name-comma-first-name form. "Roe, Jane" contains
  // "oe, j" but not "oe, jo", so she drops out.
  QTest::keyClicks(search, "oe, jo");
  ASSERT_TRUE(waitFor([&] { return rowOf(jane) < 0; }));
  EXPECT_GE(rowOf(john), 0) << "last name, comma, blank, first name";
  // The query is now "oe, jox", which matches nobody, so the list shows its all-clear state.
  QTest::keyClicks(search, "x");
  ASSERT_TRUE(waitFor([&] { return list()->isAllClear(); }));
  EXPECT_EQ(find<ThemedLabel>("AllClear")->text(), "All clear!");
  EXPECT_TRUE(app->picture("patient-list-all-clear"));

  search->clear();
  QTest::mouseClick(find<Button>("CompletedFilter"), Qt::LeftButton);
  ASSERT_TRUE(waitFor([&] { return rowOf(ed) >= 0 && rowOf(john) < 0; }));
  // The Completed filter is held in a provider of root, which is how it outlives a single list.
  EXPECT_EQ(root->read(searchCompletedProvider), true);
  EXPECT_TRUE(app->picture("patient-list-completed"));
  QTest::mouseClick(find<Button>("ActiveFilter"), Qt::LeftButton);
  ASSERT_TRUE(waitFor([&] { return rowOf(john) >= 0 && rowOf(ed) < 0; }));

  // A new page keeps the search in force, and shows it.
  QTest::keyClicks(search, "ROE");
  ASSERT_TRUE(waitFor([&] { return rowOf(john) < 0; }));
  // Opening a patient builds a new page with its own rail, whose field and rows must come back
  // from the kept search.
  router->go("/" + jane);
  ASSERT_TRUE(waitFor([&] { return patientView() != nullptr; }));
  EXPECT_EQ(find<QLineEdit>("PatientSearch")->text(), "ROE");
  EXPECT_TRUE(waitFor([&] { return rowOf(jane) >= 0; }));
  EXPECT_EQ(rowOf(john), -1);
}

TEST_F(PatientListTest, AClickOnARowOpensThePatientWhoseRowIsThenMarked) {
  const std::string john = add("Doe", "John");
  const std::string jane = add("Roe", "Jane");
  showApp();
  ASSERT_TRUE(waitFor([&] { return rowOf(jane) >= 0; }));
  QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, rowRect(rowOf(jane)).center());
  ASSERT_TRUE(waitFor([&] { return router->location() == "/" + jane && patientView() != nullptr; }));
  ASSERT_TRUE(waitFor([&] { return rowOf(jane) >= 0; }));
  EXPECT_TRUE(list()->model()->isSelected(rowOf(jane)));
  EXPECT_FALSE(list()->model()->isSelected(rowOf(john)));
  // The list built for the new page logs the patient id it marks as selected.
  EXPECT_TRUE(printed("Building PatientListView with selected patient ID: " + jane));

  // The same page follows the next patient: the mark moves with the route.
  QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, rowRect(rowOf(john)).center());
  ASSERT_TRUE(waitFor([&] { return rowOf(john) >= 0 && list()->model()->isSelected(rowOf(john)); }));
  EXPECT_FALSE(list()->model()->isSelected(rowOf(jane)));

  // A click on the pinned header opens nobody.
  QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, QPoint(20, 5));
  // This point lies in the pinned header at the top of the viewport. The wait gives any navigation
  // time to happen before the location is checked.
  QTest::qWait(100);
  EXPECT_EQ(router->location(), "/" + john);
}

TEST_F(PatientListTest, TheContextMenuDeletesOnlyOnADoubleClickAndCompletesOrReopens) {
  const std::string john = add("Doe", "John");
  const std::string jane = add("Roe", "Jane");
  storePatient("done", "Done", "Dora", kLateOnDstEnd.addSecs(-3600), true);
  showApp();
  ASSERT_TRUE(waitFor([&] { return rowOf(john) >= 0 && rowOf(jane) >= 0; }));

  // Deleting takes a double click; a click or a long press deletes nothing.
  rightClick(rowOf(jane));
  ASSERT_TRUE(waitFor([&] { return menu() != nullptr; }));
  EXPECT_TRUE(app->picture("patient-list-menu-open-patient"));
  QWidget* remove = entry("DeleteEntry");
  EXPECT_EQ(entry("CompleteEntry")->accessibleName().toStdString(), "Click to mark complete\nRoe, Jane");
  EXPECT_EQ(remove->accessibleName().toStdString(), "Double click to delete\nRoe, Jane");
  QTest::mouseClick(remove, Qt::LeftButton);
  // Advancing a second keeps this click from pairing with a later one. The menu stays open and the
  // patient stays stored.
  clock->advance(std::chrono::seconds(1));
  settle(200);
  EXPECT_NE(menu(), nullptr);
  EXPECT_TRUE(exists("patients/" + jane));
  QTest::mousePress(remove, Qt::LeftButton);
  // A 600 ms press on the manual clock counts as a long press. It is logged with the patient id,
  // not the name, and deletes nothing.
  clock->advance(std::chrono::milliseconds(600));
  QTest::mouseRelease(remove, Qt::LeftButton);
  EXPECT_TRUE(printed("Long pressed on " + jane));
  EXPECT_FALSE(printed("Long pressed on Roe"));
  EXPECT_TRUE(exists("patients/" + jane));
  QTest::mouseDClick(remove, Qt::LeftButton);
  // The menu closes first, and the message names the patient while the delete runs.
  EXPECT_EQ(menu(), nullptr) << "closed before anything else";
  EXPECT_EQ(message(), "Deleting patient: Roe, Jane");
  ASSERT_TRUE(waitFor([&] { return !exists("patients/" + jane); }));
  ASSERT_TRUE(waitFor([&] { return rowOf(jane) < 0; }));
  // Deleting also leaves for the list page.
  EXPECT_EQ(router->location(), "/0");
  clock->advance(std::chrono::seconds(3));

  // A completed patient's first entry reopens it.
  QTest::mouseClick(find<Button>("CompletedFilter"), Qt::LeftButton);
  ASSERT_TRUE(waitFor([&] { return rowOf("done") >= 0; }));
  rightClick(rowOf("done"));
  ASSERT_TRUE(waitFor([&] { return menu() != nullptr; }));
  // For a completed patient the first entry's label switches to marking incomplete.
  EXPECT_EQ(entry("CompleteEntry")->accessibleName().toStdString(), "Click to mark incomplete\nDone, Dora");
  EXPECT_TRUE(app->picture("patient-list-menu-completed-patient"));
  QTest::mouseClick(entry("CompleteEntry"), Qt::LeftButton);
  EXPECT_EQ(message(), "Marking incomplete for patient: Done, Dora");
  // Waits until the stored flag is false and the menu has closed.
  ASSERT_TRUE(waitFor([&] { return completedFlag("done") == backend::Value(false) && menu() == nullptr; }));
  clock->advance(std::chrono::seconds(3));

  // From the patient's own page, completing leaves for "/0".
  QTest::mouseClick(find<Button>("ActiveFilter"), Qt::LeftButton);
  router->go("/" + john);
  ASSERT_TRUE(waitFor([&] { return patientView() != nullptr && rowOf(john) >= 0; }));
  rightClick(rowOf(john));
  ASSERT_TRUE(waitFor([&] { return menu() != nullptr; }));
  QTest::mouseClick(entry("CompleteEntry"), Qt::LeftButton);
  EXPECT_EQ(message(), "Marking complete for patient: Doe, John");
  // Completing from the patient's own page routes to "/0".
  ASSERT_TRUE(waitFor([&] { return router->location() == "/0" && menu() == nullptr; }));
  ASSERT_TRUE(waitFor([&] { return completedFlag(john) == backend::Value(true); }));
}

// Counts the times "All clear!" comes into view, however briefly.
class AllClearShown final : public QObject {
 public:
  // Installed on the application, the filter sees Show events for every object and counts any
  // object named "AllClear". Returning false lets every event still reach its target.
  AllClearShown() { QApplication::instance()->installEventFilter(this); }
  int times = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && watched->objectName() == QLatin1String("AllClear")) ++times;
    return false;
  }
};

// Leaving a patient's page for "/0" hands the list from one page's rail to the next; a patient
// completed on the way shows up under "Completed", with no false "All clear!" meanwhile.
TEST_F(PatientListTest, APatientCompletedFromItsOwnPageIsListedUnderCompleted) {
  const std::string john = add("Doe", "John");
  const std::string jane = add("Roe", "Jane");
  showApp();
  router->go("/" + john);
  ASSERT_TRUE(waitFor([&] { return patientView() != nullptr && rowOf(john) >= 0 && rowOf(jane) >= 0; }));
  // Installed only once the page is shown, so only appearances during the handover to "/0" are
  // counted.
  AllClearShown allClear;
  rightClick(rowOf(john));
  ASSERT_TRUE(waitFor([&] { return menu() != nullptr; }));
  QTest::mouseClick(entry("CompleteEntry"), Qt::LeftButton);
  ASSERT_TRUE(waitFor([&] { return router->location() == "/0" && list() != nullptr && menu() == nullptr; }));
  // Once its stored flag is true, John drops off the active list.
  ASSERT_TRUE(waitFor([&] { return completedFlag(john) == backend::Value(true) && rowOf(john) < 0; }));
  EXPECT_EQ(allClear.times, 0) << "Roe, Jane stayed open throughout";

  QTest::mouseClick(find<Button>("CompletedFilter"), Qt::LeftButton);
  // Under Completed, John appears and Jane, still open, does not.
  EXPECT_TRUE(waitFor([&] { return rowOf(john) >= 0 && rowOf(jane) < 0; })) << ::testing::PrintToString(rows());
}

}  // namespace
}  // namespace zovra::app
