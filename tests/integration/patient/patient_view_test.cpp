/*
 * Drives the patient page inside the full main-frame fixture. It types into the note editors with
 * real mouse and key events, then checks the stored patient document, the requests recorded by the
 * fake chat, the clipboard, the log and the saved screen pictures. PatientViewTest overrides the
 * provider for the id "held" so that the test feeds that patient's stream by hand. SetUp stores
 * one patient with a history string and a two-item ros list. openPatient must run before any
 * editor helper, because those helpers read the page it waits for. Saves are observed by polling
 * the stored document, since typing alone writes nothing.
 */
#include <optional>
#include <string>
#include <vector>

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>
#include <gtest/gtest.h>

#include "app/features/main_frame/overlay_nav_scaffold.h"
#include "app/models/note_sections.h"
#include "app/providers/selected_patient.h"
#include "app/scribe/ai/session_texts.h"
#include "app/scribe/copy_note.h"
#include "app/services/screenshot_controller.h"
#include "app/widgets/button.h"
#include "app/widgets/growing_text_edit.h"
#include "app/widgets/labels.h"
#include "async/stream.h"
#include "backend/core/backend_error.h"
#include "integration/main_frame/main_frame_fixture.h"
#include "support/layout_checks.h"
#include "support/screen_pictures.h"

// The patient's page: the note's six editors over the live patient document, what they save,
// when, and what the copy button puts on the clipboard.
namespace zovra::app {
namespace {

// The values are passed as indexes to patientView()->editor and noteSections(), so their order has
// to follow the page's section order.
enum Section { history, ros, physicalExam, procedures, reassessments, assessmentAndPlan };

class PatientViewTest : public MainFrameTest {
 protected:
  // The patient "held" comes from the test: loading until it sends a value or an error.
  std::vector<state::Override> moreOverrides() override {
    // Keeps the base fixture's overrides and appends one; returning only the new one would drop
    // them.
    std::vector<state::Override> overrides = MainFrameTest::moreOverrides();
    // Only the id "held" is overridden, and every other id keeps the real provider.
    overrides.push_back(patientProvider("held").overrideWith([this](state::Ref) { return held.stream(); }));
    return overrides;
  }

  void SetUp() override {
    MainFrameTest::SetUp();
    // ros is stored as a list, and the page shows it joined with newlines, as the first test
    // expects.
    patient = addPatient({{"lastName", "Doe"}, {"firstName", "John"}, {"mrn", "M-1"},
                          {"history", "Cough for two days."},
                          {"ros", backend::ValueList{"No fever.", "No chest pain."}}});
  }

  // The patient's page in an active window, its record shown.
  void openPatient(const std::string& id) {
    // Only the first call shows and activates the window. Later calls just change the route, so a
    // test can open a second patient in the same app.
    if (!app) {
      showApp();
      app->window.activateWindow();
      // typeInto waits for the editor to take focus, which needs an active window.
      ASSERT_TRUE(QTest::qWaitForWindowActive(&app->window));
    }
    router->go("/" + id);
    // Waits for this id, not the patient still on screen from before, and for the editors to be
    // built.
    ASSERT_TRUE(waitFor([&] { return patientView() && patientView()->patientId() == id && editor(history); }));
  }

  GrowingTextEdit* editor(Section section) const { return patientView()->editor(section); }
  std::string text(Section section) const { return editor(section)->toPlainText().toStdString(); }

  // Puts the cursor at the end of the section's editor, as a click into it does, and types.
  void typeInto(Section section, const std::string& typed) {
    GrowingTextEdit* edit = editor(section);
    // A click near the viewport's corner gives the editor focus. The cursor is then moved to the
    // end, so the typed text is appended.
    QTest::mouseClick(edit->viewport(), Qt::LeftButton, {}, QPoint(4, 4));
    ASSERT_TRUE(waitFor([&] { return edit->hasFocus(); }));
    edit->moveCursor(QTextCursor::End);
    // Each '\n' becomes a Return key press: "\n\nNo rash." splits into "", "" and "No rash.",
    // which gives two Returns and then the text. An empty string types nothing and only moves the
    // focus.
    const QStringList lines = QString::fromStdString(typed).split(QLatin1Char('\n'));
    for (qsizetype line = 0; line < lines.size(); ++line) {
      if (line > 0) QTest::keyClick(edit, Qt::Key_Return);
      QTest::keyClicks(edit, lines[line]);
    }
  }

  // A click on the page's name label, away from every editor.
  void clickAway() { QTest::mouseClick(find<QWidget>("PatientName"), Qt::LeftButton, {}, QPoint(2, 2)); }

  // nullopt means the field is absent from the stored document, which tells a never-saved section
  // apart from one saved empty.
  std::optional<backend::Value> stored(const std::string& id, const char* field) const {
    const auto fields = read("patients/" + id);
    const auto found = fields.find(field);
    return found == fields.end() ? std::nullopt : std::optional(found->second);
  }

  // The hand-edit notices the patient's chat received, oldest first.
  std::vector<std::string> notices() const {
    std::vector<std::string> seen;
    // Walks every recorded request in order and keeps the first text part of its last turn when
    // that part carries the manual-update phrase.
    for (std::size_t request = 0; request < fake.requests().size(); ++request) {
      // value("text", "") yields an empty string for a part without text, and that string never
      // matches.
      const std::string turn = lastTurn(request)["parts"][0].value("text", "");
      if (turn.find("section of the patient record was manually updated") != std::string::npos) seen.push_back(turn);
    }
    return seen;
  }

  // Queues count canned "Noted." replies so that each notice request gets an answer.
  void replyToNotices(int count) {
    for (int i = 0; i < count; ++i) fake.replyParts(Json::array({{{"text", "Noted."}}}));
  }

  std::string patient;
  async::StreamController<Patient> held;
};

TEST_F(PatientViewTest, ASectionLeftChangedIsMergedIntoTheDocumentAndToldToTheChatAndComesBackAsLines) {
  // Starts the session on this patient, so the page shows the session avatar rather than the start
  // button.
  startOn(patient);
  // One reply for the single notice this test expects.
  replyToNotices(1);
  openPatient(patient);
  EXPECT_EQ(text(history), "Cough for two days.");
  EXPECT_EQ(text(ros), "No fever.\nNo chest pain.");
  EXPECT_EQ(text(procedures), "");
  EXPECT_EQ(find<QLabel>("PatientName")->text().contains("Doe, John"), true);
  EXPECT_EQ(find<QWidget>("StartPatient"), nullptr) << "the session has a patient";
  EXPECT_NE(find<QWidget>("SessionAvatar"), nullptr);
  EXPECT_TRUE(app->picture("patient-view-session"));
  // The log line names the patient by stored id, never by last name.
  EXPECT_TRUE(printed("patient data loaded for patient view: " + patient));
  EXPECT_FALSE(printed("patient data loaded for patient view: Doe"));

  // Tabbing through sections without changing them, an absent one included, saves nothing.
  typeInto(history, "");
  // procedures is absent from the stored record, and focusing it and leaving it unchanged must not
  // create it.
  typeInto(procedures, "");
  clickAway();
  settle(300);
  EXPECT_EQ(stored(patient, "procedures"), std::nullopt);

  // Changing ros and then moving the focus to history is what triggers the ros save.
  typeInto(ros, "\n\nNo rash.");
  typeInto(history, "");
  // Each editor line becomes one list item, the empty line included: "No fever.\nNo chest
  // pain.\n\nNo rash." gives four items.
  const backend::Value lines = backend::ValueList{"No fever.", "No chest pain.", "", "No rash."};
  ASSERT_TRUE(waitFor([&] { return stored(patient, "ros") == lines; }));
  // history was focused and left unchanged, so its stored value stays as it was.
  EXPECT_EQ(stored(patient, "history"), backend::Value("Cough for two days."));
  // Exactly one notice is sent, since only ros changed.
  ASSERT_TRUE(drive([&] { return notices().size() == 1; }));
  // The notice carries the section key and the text joined as it was typed.
  EXPECT_EQ(notices().front(), ai::manualEditNotice("ros", "No fever.\nNo chest pain.\n\nNo rash."));
  // After the save comes back through the live document, the editor shows the same lines rebuilt
  // from the list.
  ASSERT_TRUE(waitFor([&] { return text(ros) == "No fever.\nNo chest pain.\n\nNo rash."; }));
}

TEST_F(PatientViewTest, AnEmptySectionShowsWhereToTypeAndTheRecordFitsTheWindowsSizes) {
  openPatient(patient);
  // None of these three sections is in SetUp's record.
  for (const Section section : {procedures, reassessments, assessmentAndPlan}) {
    SCOPED_TRACE(noteSections()[section].key);
    EXPECT_EQ(text(section), "");
    EXPECT_TRUE(test_support::showsSomething(editor(section)->grab().toImage())) << "a bare label, nothing to click";
  }
  // At each size, both the clipped-widget list and the list of elisions without a tooltip must be
  // empty.
  for (const QSize size : {QSize(800, 600), QSize(700, 500)}) {
    SCOPED_TRACE(size.width());
    app->resize(size);
    EXPECT_TRUE(app->picture("patient-view-" + std::to_string(size.width()) + "x" + std::to_string(size.height())));
    EXPECT_EQ(clippedWidgets(*patientView()), std::vector<std::string>{});
    EXPECT_EQ(elisionsWithoutTooltip(*patientView()), std::vector<std::string>{});
  }
  // A long name takes the header's room: the start button, cut, still says what it does.
  openPatient(addPatient({{"lastName", "Vanderberg-Castellanos"}, {"firstName", "Maximiliana Josephine"}}));
  // Gives the header time to lay out the long name.
  settle(100);
  // The button's shown text is shortened from the full label.
  EXPECT_NE(find<Button>("StartPatient")->shownText(), "Start Patient");
  // The shortened text still has a tooltip.
  EXPECT_EQ(elisionsWithoutTooltip(*patientView()), std::vector<std::string>{});
}

TEST_F(PatientViewTest, TypingSurvivesALiveUpdateOfTheRecordAndIsSavedWhenTheWindowIsLeft) {
  openPatient(patient);
  // No startOn call here, unlike the first test.
  EXPECT_NE(find<Button>("StartPatient"), nullptr) << "no session has a patient";
  typeInto(history, " Worse at night.");

  // A write from outside the page changes another section while history holds unsaved typing.
  async::blockingWait(repository->updatePatient(patient, {{"physicalExam", backend::ValueList{"Lungs clear."}}}));
  ASSERT_TRUE(waitFor([&] { return text(physicalExam) == "Lungs clear."; }));
  // The live update refreshed physicalExam without resetting the history editor.
  EXPECT_EQ(text(history), "Cough for two days. Worse at night.");
  EXPECT_EQ(stored(patient, "history"), backend::Value("Cough for two days.")) << "typing alone saves nothing";
  EXPECT_TRUE(app->picture("patient-view-typing"));

  // The physician turns to the EMR: the window is deactivated with the editor still focused.
  QEvent deactivate(QEvent::WindowDeactivate);
  // Deactivation, with the focus still in history and no click away, is what saves it here.
  QApplication::sendEvent(&app->window, &deactivate);
  ASSERT_TRUE(waitFor([&] { return stored(patient, "history") == backend::Value("Cough for two days. Worse at night."); }));
}

TEST_F(PatientViewTest, CopyTakesWhatTheEditorsShowAndSavesItFirst) {
  openPatient(patient);
  typeInto(assessmentAndPlan, "Discharge home.");
  // Copy saves the unsaved plan text before it builds the note.
  QTest::mouseClick(find<Button>("CopyFullNote"), Qt::LeftButton);
  ASSERT_TRUE(waitFor([&] { return stored(patient, "assessmentAndPlan") == backend::Value("Discharge home."); }));
  const auto copied = [] { return QGuiApplication::clipboard()->text().toStdString(); };
  // Sections appear as "Title:" followed by their lines and a blank line. Only the start and end
  // are checked, so the middle sections' format is left open.
  ASSERT_TRUE(waitFor([&] { return copied().ends_with("\n\nAssessment and Plan:\nDischarge home.\n"); })) << copied();
  EXPECT_TRUE(copied().starts_with("History:\nCough for two days.\n\nReview of Systems:\nNo fever.\nNo chest pain.\n\n"))
      << copied();
}

TEST_F(PatientViewTest, AnEditIsSavedToItsOwnPatientWhenTheRouteTurnsToAnother) {
  const std::string other = addPatient({{"lastName", "Roe"}, {"firstName", "Jane"}, {"history", "Fell off a bike."}});
  openPatient(patient);
  typeInto(history, " Smoker.");
  // Routes away while history is focused with unsaved text.
  router->go("/" + other);
  ASSERT_TRUE(waitFor([&] { return patientView() && patientView()->patientId() == other && editor(history) &&
                                   text(history) == "Fell off a bike."; }));
  // The pending edit is written to the first patient, not to the one now shown.
  ASSERT_TRUE(waitFor([&] { return stored(patient, "history") == backend::Value("Cough for two days. Smoker."); }));
  settle(200);
  // The edit did not leak into the newly shown patient.
  EXPECT_EQ(stored(other, "history"), backend::Value("Fell off a bike."));

  // The new patient's editors start from its own record: nothing typed before carries over.
  typeInto(history, "");
  // Leaving the unchanged editor must not write to the other patient.
  clickAway();
  settle(200);
  EXPECT_EQ(stored(other, "history"), backend::Value("Fell off a bike."));
}

TEST_F(PatientViewTest, APatientDeletedElsewhereIsShownAsDeletedAndNeverWrittenAgain) {
  openPatient(patient);
  typeInto(history, " Unsaved.");
  // Deleted while history holds unsaved typing.
  async::blockingWait(repository->deletePatient(patient));
  ASSERT_TRUE(waitFor([&] { return patientView()->isDeleted(); }));
  EXPECT_TRUE(find<ThemedLabel>("DeletedNotice")->isVisible());
  EXPECT_EQ(find<ThemedLabel>("DeletedNotice")->text(), "This patient has been deleted.");
  EXPECT_TRUE(editor(history)->isReadOnly());
  // The start button appears again after the deletion, but disabled.
  ASSERT_TRUE(waitFor([&] { return find<Button>("StartPatient") != nullptr; }));
  EXPECT_FALSE(find<Button>("StartPatient")->isEnabled()) << "nothing can be recorded for a deleted patient";
  EXPECT_TRUE(app->picture("patient-view-deleted"));
  // Both triggers that save in other tests are fired, and the deleted document must stay absent.
  clickAway();
  QEvent deactivate(QEvent::WindowDeactivate);
  QApplication::sendEvent(&app->window, &deactivate);
  settle(500);
  EXPECT_FALSE(exists("patients/" + patient)) << "a merge write would bring a stray document back";
}

TEST_F(PatientViewTest, ARecordOnItsWayShowsProgressAndOneThatFailsSaysWhatToDoInWords) {
  // No openPatient here, because "/held" never loads until the test feeds the stream.
  showApp({800, 600});
  router->go("/held");
  ASSERT_TRUE(waitFor([&] { return find<QWidget>("PatientLoading") != nullptr; }));
  EXPECT_TRUE(app->picture("patient-view-loading"));

  // An Unavailable error is shown on the page as plain words, while the log keeps the raw code and
  // text.
  held.addError(std::make_exception_ptr(backend::FirestoreError(backend::ErrorCode::Unavailable, "socket closed")));
  ASSERT_TRUE(waitFor([&] { return find<QLabel>("PatientMessage") != nullptr; }));
  EXPECT_EQ(find<QLabel>("PatientMessage")->text().toStdString(),
            "Error: No connection to the server. Check the internet and try again.");
  EXPECT_TRUE(printed("Error shown on the patient view: [firestore/unavailable] socket closed"));
  EXPECT_TRUE(app->picture("patient-view-error"));
}

TEST_F(PatientViewTest, TheScreenshotCoverIsLaidOnceAndLiftedOnce) {
  openPatient(patient);
  auto* frame = OverlayNavScaffold::of(*patientView());
  ASSERT_NE(frame, nullptr);
  // Started detached so that the test can step the fake clock while the screenshot runs.
  async::startDetached(root->notifier(screenshotControllerProvider)->takeScreenshot());
  // One event pass puts the cover up before any time passes.
  QApplication::processEvents();
  EXPECT_TRUE(frame->isOverlayVisible()) << "up before the desktop is captured";
  EXPECT_TRUE(printed("taking picture, overlaying screen"));
  // The picture shows the cover faded in, as it is when the desktop is captured.
  std::chrono::milliseconds waited{0};
  // Steps the clock one millisecond at a time until the fade reaches full opacity, at most
  // kSettleDelay, and counts the steps.
  while (frame->overlayOpacity() < 1.0 && waited < ScreenshotController::kSettleDelay) {
    clock->advance(std::chrono::milliseconds(1));
    ++waited;
  }
  EXPECT_EQ(frame->overlayOpacity(), 1.0) << "before the capture";
  EXPECT_TRUE(app->picture("patient-view-screenshot-cover"));
  // Advances the rest of the delay, so exactly kSettleDelay passes in total before the capture and
  // the hide.
  clock->advance(ScreenshotController::kSettleDelay - waited);
  ASSERT_TRUE(waitFor([&] { return printed("picture taken, hiding overlay"); }));
  // Lets the hide finish before checking that the cover is gone.
  settle(300);
  EXPECT_FALSE(frame->isOverlayVisible());
}

}  // namespace
}  // namespace zovra::app
