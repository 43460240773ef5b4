/*
 * Checks the main frame's date and list rules against an explicit "now" instead of a running
 * clock. Day headers label calendar days relative to the current local date, and patient tiles
 * count down an auto-delete hint from the patient's last change. The list model puts one header
 * row before each day's patients and works out when it next has to refresh. The later tests check
 * how note sections turn editor text into stored values and how the whole copied note is
 * assembled. The helpers below build wall-clock readings so each case reads as a calendar time.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/features/main_frame/my_date_header.h"
#include "app/features/main_frame/patient_list_model.h"
#include "app/features/main_frame/patient_tile.h"
#include "app/models/note_sections.h"
#include "app/scribe/copy_note.h"
#include "unit/models/model_test_support.h"

namespace zovra::app {
namespace {

using namespace std::chrono_literals;

// A QDateTime built from a QDate and QTime with no time spec is in local time, so every case is
// read in the machine's local zone.
QDateTime at(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  return QDateTime(QDate(year, month, day), QTime(hour, minute, second));
}

// Days reach headers and the list model as the local midnight that starts them.
LocalDateTime dayOf(int year, int month, int day) { return LocalDateTime::fromQDateTime(at(year, month, day)); }

LocalDateTime local(const QDateTime& time) { return LocalDateTime::fromQDateTime(time); }

TEST(DayLabels, FollowTheLocalCalendarAcrossMidnightNewYearAndDaylightSaving) {
  struct Case {
    QDateTime now;
    LocalDateTime day;
    const char* label;
  };
  // Labels compare calendar dates, not elapsed time. One second after midnight, the day that ended
  // a second earlier already reads "Yesterday", and the day before that reads as month and day.
  // The year is added only when it differs from the year of now. A future day in the same year
  // gets plain month and day, not a relative word.
  const std::vector<Case> cases{
      {at(2026, 6, 10, 9), dayOf(2026, 6, 10), "Today"},
      {at(2026, 6, 10, 9), dayOf(2026, 6, 9), "Yesterday"},
      {at(2026, 6, 10, 9), dayOf(2026, 6, 8), "June 8"},
      {at(2026, 6, 10, 9), dayOf(2026, 3, 5), "March 5"},
      {at(2026, 6, 10, 9), dayOf(2026, 6, 11), "June 11"},
      {at(2026, 6, 10, 9), dayOf(2025, 6, 10), "June 10, 2025"},
      // Around midnight: the calendar day, not 24 hours.
      {at(2026, 6, 10, 23, 59, 59), dayOf(2026, 6, 10), "Today"},
      {at(2026, 6, 11, 0, 0, 0), dayOf(2026, 6, 10), "Yesterday"},
      {at(2026, 6, 11, 0, 0, 0), dayOf(2026, 6, 9), "June 9"},
      // New Year.
      {at(2026, 12, 31, 23, 59, 59), dayOf(2026, 12, 30), "Yesterday"},
      {at(2027, 1, 1, 0, 0, 1), dayOf(2026, 12, 31), "Yesterday"},
      {at(2027, 1, 2, 9), dayOf(2026, 12, 31), "December 31, 2026"},
      {at(2027, 1, 2, 9), dayOf(2027, 1, 1), "Yesterday"},
      // The day after the clocks went forward (a 23-hour day) and back (a 25-hour day).
      {at(2026, 3, 9, 0, 30), dayOf(2026, 3, 8), "Yesterday"},
      {at(2026, 3, 9, 23, 30), dayOf(2026, 3, 8), "Yesterday"},
      {at(2026, 3, 8, 23, 30), dayOf(2026, 3, 7), "Yesterday"},
      {at(2026, 11, 2, 0, 30), dayOf(2026, 11, 1), "Yesterday"},
      {at(2026, 11, 1, 23, 30), dayOf(2026, 11, 1), "Today"},
  };
  for (const Case& c : cases) {
    // The message prints both the day and the viewing time, so a failing row can be identified.
    EXPECT_EQ(MyDateHeader(c.day).label(c.now).toStdString(), c.label)
        << c.day.toString() << " seen at " << c.now.toString(Qt::ISODate).toStdString();
  }
}

// Only completion and the two time stamps feed the hint. The id and name are fixed, and the list
// test overrides the id through copyWith.
Patient patientAt(std::optional<LocalDateTime> updatedAt, bool completed, std::optional<LocalDateTime> createdAt = {}) {
  return Patient({.id = "p", .firstName = "Ann", .lastName = "Lee", .completed = completed, .createdAt = createdAt,
                  .updatedAt = updatedAt});
}

TEST(AutoDeleteHints, CountDownTheWholeDaysLeft) {
  const QDateTime now = at(2026, 6, 10, 12);
  // Minutes are turned into seconds for addSecs, so ago(24h) is 86400 seconds before now.
  const auto ago = [&](std::chrono::minutes elapsed) { return local(now.addSecs(-elapsed.count() * 60)); };
  struct Case {
    Patient patient;
    std::optional<std::string> hint;
  };
  // Open patients show nothing until four whole days have passed since the last change: at 3 days
  // 23:59 there is no hint. After that the text counts down: 4 days reads "in 3 days", 5 reads "in
  // 2", 6 reads "tomorrow", and 7 or more reads "today". Completed patients read "tomorrow" under
  // one whole day and "today" from 24 hours on.
  const std::vector<Case> cases{
      {patientAt(ago(3 * 24h + 23h + 59min), false), std::nullopt},
      {patientAt(ago(4 * 24h), false), "Auto-delete in 3 days"},
      {patientAt(ago(5 * 24h), false), "Auto-delete in 2 days"},
      {patientAt(ago(6 * 24h), false), "Auto-delete tomorrow"},
      {patientAt(ago(7 * 24h - 1min), false), "Auto-delete tomorrow"},
      {patientAt(ago(7 * 24h), false), "Auto-delete today"},
      {patientAt(ago(40 * 24h), false), "Auto-delete today"},
      {patientAt(ago(1min), true), "Auto-delete tomorrow"},
      {patientAt(ago(24h - 1min), true), "Auto-delete tomorrow"},
      {patientAt(ago(24h), true), "Auto-delete today"},
      // Without "updatedAt" the creation counts, without either the patient counts as new.
      {patientAt(std::nullopt, false, ago(6 * 24h)), "Auto-delete tomorrow"},
      {patientAt(std::nullopt, false), std::nullopt},
      {patientAt(std::nullopt, true), "Auto-delete tomorrow"},
      // A time stamp ahead of the local clock counts as no time elapsed.
      {patientAt(local(now.addSecs(5 * 3600)), true), "Auto-delete tomorrow"},
  };
  for (const Case& c : cases) {
    const auto hint = PatientTile(c.patient).autoDeleteHint(now);
    // The optional QString is turned into std::string so gtest can print both sides on failure.
    EXPECT_EQ(hint ? std::optional(hint->toStdString()) : std::nullopt, c.hint) << c.patient.toString();
  }
}

TEST(AutoDeleteHints, TellWhenTheyNextReadDifferently) {
  const QDateTime now = at(2026, 6, 10, 12);
  // Three days and 23 hours is one hour short of the four whole days an open patient needs before
  // its hint appears. The next change is therefore exactly four days after the update.
  const QDateTime updated = now.addSecs(-(3 * 24 + 23) * 3600);
  const Patient open = patientAt(local(updated), false);
  EXPECT_EQ(PatientTile(open).nextHintChange(now), updated.addDays(4)) << "the hint appears after 4 whole days";
  // Eight days ago already reads "today", and that text does not change again.
  EXPECT_EQ(PatientTile(patientAt(local(now.addDays(-8)), false)).nextHintChange(now), std::nullopt) << "today stays";
  // An hour-old open patient shows no hint, and the test expects no change time, although its hint
  // would appear four days later.
  EXPECT_EQ(PatientTile(patientAt(local(now.addSecs(-3600)), false)).nextHintChange(now), std::nullopt)
      << "nothing shows for days to come";

  // The list moves on at the earlier of the next midnight and the next hint change.
  PatientListModel model;
  model.setNow(now);
  model.setDays({{dayOf(2026, 6, 10), {patientAt(local(now.addSecs(-3600)), false)}}});
  // The only patient's hint is days away, so the next local midnight, when "Today" becomes
  // "Yesterday", is the earlier event.
  EXPECT_EQ(model.nextChange(), at(2026, 6, 11)) << "midnight comes first";
  model.setNow(at(2026, 6, 10, 23));
  // This patient was updated 3 days 23.5 hours before the new now.
  model.setDays({{dayOf(2026, 6, 6), {patientAt(local(at(2026, 6, 6, 23, 30)), false)}}});
  // The hint therefore appears at 23:30, half an hour before midnight, and that becomes the next
  // change.
  EXPECT_EQ(model.nextChange(), at(2026, 6, 10, 23, 30)) << "the hint appears before midnight";
}

TEST(PatientListRows, EachDayOpensWithItsHeaderAndFindsItsPatientsByPosition) {
  PatientListModel model;
  const Patient a = patientAt(std::nullopt, false).copyWith([](auto& f) { f.id = "a"; });
  const Patient b = patientAt(std::nullopt, false).copyWith([](auto& f) { f.id = "b"; });
  const Patient c = patientAt(std::nullopt, false).copyWith([](auto& f) { f.id = "c"; });
  model.setNow(at(2026, 6, 10, 9));
  // setDays reports whether anything changed. Feeding identical days again returns false, so views
  // are not reset needlessly.
  EXPECT_TRUE(model.setDays({{dayOf(2026, 6, 10), {a, b}}, {dayOf(2026, 6, 9), {c}}}));
  EXPECT_FALSE(model.setDays({{dayOf(2026, 6, 10), {a, b}}, {dayOf(2026, 6, 9), {c}}})) << "nothing new, no reset";
  // Two days give two header rows, plus three patient rows.
  ASSERT_EQ(model.rowCount(), 5);
  std::vector<std::string> shown;
  // The display role gives the day label on header rows and "last, first" on patient rows.
  for (int row = 0; row < model.rowCount(); ++row) shown.push_back(model.index(row).data().toString().toStdString());
  EXPECT_EQ(shown, (std::vector<std::string>{"Today", "Lee, Ann", "Lee, Ann", "Yesterday", "Lee, Ann"}));
  // headerOf finds the header above a row. nextHeaderAfter gives -1 when no header follows.
  EXPECT_EQ(model.headerOf(2), 0);
  EXPECT_EQ(model.nextHeaderAfter(2), 3);
  EXPECT_EQ(model.nextHeaderAfter(4), -1);
  EXPECT_EQ(model.patientAt(4)->id(), "c");
  // Header rows hold no patient.
  EXPECT_EQ(model.patientAt(3), nullptr);
  EXPECT_EQ(model.rowOf("b"), 2);
  model.setSelectedId("b");
  // The selected role is true only on the row whose patient id matches the selection.
  EXPECT_TRUE(model.index(2).data(PatientListModel::selectedRole).toBool());
  EXPECT_FALSE(model.index(1).data(PatientListModel::selectedRole).toBool());
}

TEST(NoteSections, EditedTextIsStoredLineByLineWhereTheSectionHoldsLines) {
  const auto& sections = noteSections();
  // The first section stores plain text and the second stores a list of lines, which is why these
  // two are used.
  const NoteSection& history = sections[0];
  const NoteSection& ros = sections[1];
  using backend::Value;
  using backend::ValueList;
  EXPECT_EQ(sectionValue(history, "a\nb"), Value("a\nb"));
  EXPECT_EQ(sectionValue(ros, "a\nb\nc"), Value(ValueList{Value("a"), Value("b"), Value("c")}));
  // The split keeps empty pieces. A blank middle line stays, an empty text becomes one empty line,
  // and a trailing line feed adds an empty last line.
  EXPECT_EQ(sectionValue(ros, "a\n\nb"), Value(ValueList{Value("a"), Value(""), Value("b")}));
  EXPECT_EQ(sectionValue(ros, ""), Value(ValueList{Value("")}));
  EXPECT_EQ(sectionValue(ros, "a\n"), Value(ValueList{Value("a"), Value("")}));

  const Patient patient({.id = "p", .ros = std::vector<std::string>{"x", "y"}});
  // Reading a list section joins its lines with line feeds.
  EXPECT_EQ(sectionText(patient, ros), "x\ny");
  EXPECT_EQ(sectionText(patient, history), "") << "absent reads as empty";
  // The label is not derived from the key: the key is plural while the label is singular.
  EXPECT_EQ(sections[4].key, std::string("reassessments"));
  EXPECT_EQ(sections[4].label, std::string("Reassessment:"));
}

TEST(WholeNote, HasEveryHeadingWithItsSectionAndEndsWithALineFeed) {
  const Patient full({.id = "p", .history = "Cough.", .ros = std::vector<std::string>{"No fever.", "No pain."},
                      .physicalExam = std::vector<std::string>{"Clear."}, .procedures = "None.",
                      .reassessments = "Better.", .assessmentAndPlan = "Home."});
  // Each section is written as its label line, then its text, then a line feed, and sections are
  // separated by a blank line. Only the last section ends with a single line feed.
  EXPECT_EQ(wholeNoteText(full),
            "History:\nCough.\n\nReview of Systems:\nNo fever.\nNo pain.\n\nPhysical Exam:\nClear.\n\n"
            "Procedures:\nNone.\n\nReassessment:\nBetter.\n\nAssessment and Plan:\nHome.\n");
  const Patient sparse({.id = "p", .history = "Cough."});
  // An empty section still gets its label and an empty text line, which produces three line feeds
  // before the next heading.
  EXPECT_EQ(wholeNoteText(sparse),
            "History:\nCough.\n\nReview of Systems:\n\n\nPhysical Exam:\n\n\nProcedures:\n\n\n"
            "Reassessment:\n\n\nAssessment and Plan:\n\n");
  // The editors' texts become the record that is copied.
  const Patient edited = withSectionTexts(sparse, {"H", "r1\nr2", "", "P", "R", "A"});
  EXPECT_EQ(edited.ros(), (std::vector<std::string>{"r1", "r2"}));
  EXPECT_EQ(wholeNoteText(edited),
            "History:\nH\n\nReview of Systems:\nr1\nr2\n\nPhysical Exam:\n\n\nProcedures:\nP\n\n"
            "Reassessment:\nR\n\nAssessment and Plan:\nA\n");
}

}  // namespace
}  // namespace zovra::app
