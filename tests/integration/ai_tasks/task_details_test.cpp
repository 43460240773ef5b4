/*
 * Opens TaskDetailDialog over a 900×700 ScreenWindow for tasks built by taskWith and checks, by
 * widget object name, which lines, boxes, transcript, note updates and screenshot thumbnails it
 * shows. taskWith fills a completed task for patient ONE, ANN created at kCreated, then lets each
 * test reshape the fields before the AITask is built. Dialogs and the screenshot viewer are
 * counted through the OverlayLayer of the window's screen, so opening and closing show as overlays
 * added and removed. The finished-task test also drives the viewer's zoom and pan with synthetic
 * wheel and mouse events, and the long-transcript test times showing and selecting about 400,000
 * characters.
 */
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QTextDocument>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include "app/features/ai_tasks/screenshot_viewer.h"
#include "app/features/ai_tasks/task_detail_dialog.h"
#include "app/widgets/card.h"
#include "app/widgets/labels.h"
#include "routing/overlay_layer.h"
#include "support/layout_checks.h"
#include "support/screen_window.h"

// The details of a task as the dialog shows them, for tasks in each shape the queue makes.
namespace zovra::app {
namespace {

using backend::Value;
using backend::ValueList;

// Created at 09:05:07.250; the dialog's line reads 09:05:07, so the milliseconds are not shown.
const LocalDateTime kCreated = LocalDateTime::fromQDateTime(QDateTime(QDate(2026, 12, 14), QTime(9, 5, 7, 250)));
const LocalDateTime kCompleted = LocalDateTime::fromQDateTime(QDateTime(QDate(2026, 12, 14), QTime(9, 6, 41)));

// Encodes a solid-colour JPEG at quality 85 with centred text; the default 640×400 is landscape,
// and the 400×640 used below gives a portrait one.
QByteArray picture(QColor colour, QSize size = {640, 400}) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(colour);
  QPainter painter(&image);
  painter.setPen(Qt::white);
  painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 28));
  painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("EMR screen"));
  painter.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG", 85);
  return bytes;
}

// The defaults are set before shape runs, so a test can override any of them, status included.
AITask taskWith(const std::function<void(AITaskFields&)>& shape) {
  AITaskFields fields;
  fields.id = "0b9c4c1e-6a0e-4d3a-9d51-2f8f3c1f7a10";
  fields.patientId = "patient-1";
  fields.patientName = "ONE, ANN";
  fields.status = TaskStatus::completed;
  fields.createdAt = kCreated;
  shape(fields);
  return AITask(std::move(fields));
}

// A window with something to open dialogs from, as a screen is.
class TaskDetailsTest : public ::testing::Test {
 protected:
  TaskDetailsTest() : shown(std::make_unique<Backdrop>(), {900, 700}) {}

  TaskDetailDialog* open(const AITask& task) {
    // open is static and places the dialog on the screen; the 20 ms wait lets pending events run
    // before the search by object name, which returns null if nothing was opened.
    TaskDetailDialog::open(*shown.screen(), task);
    QTest::qWait(20);
    return shown.find<TaskDetailDialog>("TaskDetailDialog");
  }
  std::vector<routing::Overlay*> overlays() { return routing::OverlayLayer::of(*shown.screen())->overlays(); }
  QString textOf(const char* name) {
    auto* label = shown.find<QLabel>(name);
    // A missing label gives an empty string, so the comparison fails instead of dereferencing
    // null.
    return label ? label->text() : QString();
  }
  std::vector<QString> noteLines() {
    std::vector<QString> lines;
    // Every label named NoteUpdate anywhere under the window, in the order findChildren returns
    // them.
    for (auto* label : shown.window.findChildren<QLabel*>(QStringLiteral("NoteUpdate"))) lines.push_back(label->text());
    return lines;
  }

  ScreenWindow shown;
};

// The lines' texts carry the bold label as markup; this is what the reader sees.
QString plain(const QString& html) {
  // Parsing the markup and taking plain text drops the bold tags, so "<b>Task ID:</b> x" compares
  // as "Task ID: x".
  QTextDocument document;
  document.setHtml(html);
  return document.toPlainText();
}

TEST_F(TaskDetailsTest, ATaskStillRunningShowsOnlyWhatItHas) {
  TaskDetailDialog* details = open(taskWith([](AITaskFields& fields) {
    fields.status = TaskStatus::processing;
    // An empty map, not an absent one, must still show the no-updates text.
    fields.noteUpdates = backend::ValueMap{};
  }));
  ASSERT_NE(details, nullptr);
  EXPECT_EQ(shown.find<ElidedLabel>("DetailsTitle")->text(), QStringLiteral("Task Details: ONE, ANN"));
  EXPECT_EQ(plain(textOf("TaskIdLine")), QStringLiteral("Task ID: 0b9c4c1e-6a0e-4d3a-9d51-2f8f3c1f7a10"));
  EXPECT_EQ(plain(textOf("CreatedLine")), QStringLiteral("Created: 2026-12-14 09:05:07"));
  // A task without completedAt or errorMessage gets neither a completed line nor an error box.
  EXPECT_EQ(shown.find<QWidget>("CompletedLine"), nullptr);
  EXPECT_EQ(shown.find<QWidget>("TaskErrorBox"), nullptr);
  EXPECT_EQ(textOf("NoTranscript"), QStringLiteral("No transcript available."));
  EXPECT_EQ(textOf("NoNoteUpdates"), QStringLiteral("No note updates made.")) << "an empty map counts as none";
  EXPECT_EQ(textOf("NoScreenshots"), QStringLiteral("No screenshots sent."));
  // Not larger than the largest dialog, its surface included.
  EXPECT_LE(details->parentWidget()->width() - 28, TaskDetailDialog::kMaximumSize.width());
  EXPECT_LE(details->parentWidget()->height() - 28, TaskDetailDialog::kMaximumSize.height());
  EXPECT_TRUE(shown.picture("task-details-processing"));

  QTest::mouseClick(shown.find("CloseDetails"), Qt::LeftButton);
  QTest::qWait(20);
  // Closing the only dialog leaves the overlay layer empty.
  EXPECT_TRUE(overlays().empty());
}

TEST_F(TaskDetailsTest, AFinishedTaskShowsItsTimesErrorTranscriptUpdatesAndPictures) {
  open(taskWith([](AITaskFields& fields) {
    fields.completedAt = kCompleted;
    fields.errorMessage = "GenerativeAiError: INTERNAL: The model fell over.";
    fields.transcript = "Doctor: What brings you in today?\nPatient: A cough for three days.";
    fields.noteUpdates = backend::ValueMap{
        {"history", Value("Cough for three days.")},
        {"ros", Value(ValueList{Value("No fever"), Value("No chills")})},
    };
    // The middle entry is not an image and must become a placeholder; the third picture is
    // portrait, so thumbnails of both orientations are checked.
    fields.screenshots = std::vector<QByteArray>{picture(QColor(30, 90, 160)), QByteArray("not a picture"),
                                                 picture(QColor(40, 120, 80), {400, 640})};
  }));
  EXPECT_EQ(plain(textOf("CompletedLine")), QStringLiteral("Completed: 2026-12-14 09:06:41"));
  ASSERT_NE(shown.find<QWidget>("TaskErrorBox"), nullptr);
  EXPECT_EQ(textOf("TaskErrorMessage"), QStringLiteral("GenerativeAiError: INTERNAL: The model fell over."));
  EXPECT_TRUE(shown.find<QLabel>("TaskErrorMessage")->textInteractionFlags() & Qt::TextSelectableByMouse);
  auto* transcript = shown.find<QPlainTextEdit>("Transcript");
  ASSERT_NE(transcript, nullptr);
  EXPECT_EQ(transcript->toPlainText(),
            QStringLiteral("Doctor: What brings you in today?\nPatient: A cough for three days."));
  EXPECT_TRUE(transcript->isReadOnly());
  std::vector<QString> lines;
  for (const QString& line : noteLines()) lines.push_back(plain(line));
  EXPECT_EQ(lines, (std::vector<QString>{QStringLiteral("history: Cough for three days."),
                                         QStringLiteral("ros: [No fever, No chills]")}));

  // Three pictures in order; the one that is no picture shows a placeholder.
  const auto thumbnails = shown.window.findChildren<QWidget*>(QStringLiteral("Screenshot"));
  ASSERT_EQ(thumbnails.size(), 3);
  std::vector<bool> placeholders;
  // The cast assumes each widget named Screenshot is a ScreenshotThumbnail.
  for (auto* thumbnail : thumbnails) placeholders.push_back(static_cast<ScreenshotThumbnail*>(thumbnail)->isPlaceholder());
  EXPECT_EQ(placeholders, (std::vector<bool>{false, true, false}));
  // Every thumbnail, placeholder included, is 14 pixels shorter than the strip.
  for (auto* thumbnail : thumbnails) EXPECT_EQ(thumbnail->height(), TaskDetailDialog::kScreenshotStripHeight - 14);
  EXPECT_TRUE(shown.picture("task-details-finished"));
  for (const QSize size : {QSize(800, 600), QSize(700, 500)}) {
    shown.resize(size);
    EXPECT_TRUE(shown.picture("task-details-finished-" + std::to_string(size.width()) + "x" +
                              std::to_string(size.height())));
    // At 800×600 and 700×500 clippedWidgets must find no widget in the dialog cut off.
    EXPECT_EQ(clippedWidgets(*shown.find<TaskDetailDialog>("TaskDetailDialog")), std::vector<std::string>{});
  }
  shown.resize({900, 700});

  // The placeholder opens nothing; a picture opens the viewer above the details.
  QTest::mouseClick(thumbnails[1], Qt::LeftButton);
  QTest::qWait(20);
  // The placeholder click added nothing: the details dialog is still the one overlay.
  EXPECT_EQ(overlays().size(), 1u);
  QTest::mouseClick(thumbnails[0], Qt::LeftButton);
  QTest::qWait(20);
  ASSERT_EQ(overlays().size(), 2u);
  auto* viewer = shown.find<ScreenshotViewer>("ScreenshotViewer");
  ASSERT_NE(viewer, nullptr);
  // The viewer fills the window less a 10-pixel margin on each side.
  EXPECT_EQ(viewer->geometry(), shown.window.rect().adjusted(10, 10, -10, -10));
  ZoomableImage* image = viewer->picture();
  EXPECT_EQ(image->zoom(), 1.0);
  // Fitted and centred.
  const QRectF fitted = image->imageRect();
  EXPECT_NEAR(fitted.center().x(), image->width() / 2.0, 1);
  // Fitted means the picture touches the view on one axis at least; with a landscape picture in a
  // landscape view that is usually the width.
  EXPECT_TRUE(qFuzzyCompare(fitted.width(), image->width()) || qFuzzyCompare(fitted.height(), image->height()));
  EXPECT_TRUE(shown.picture("task-details-viewer"));

  // The wheel zooms around the pointer; a drag pans, never past the picture's edges.
  const QPointF at(image->width() * 0.75, image->height() * 0.5);
  // An angle delta of 480 is four 120-unit notches toward zoom-in, expected to take the zoom above
  // 1.5.
  QWheelEvent wheel(at, image->mapToGlobal(at), {}, QPoint(0, 480), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                    false);
  QApplication::sendEvent(image, &wheel);
  EXPECT_GT(image->zoom(), 1.5);
  // The picture point under the pointer, in unzoomed picture units; at zoom 1 before the wheel it
  // was at minus the fitted top-left, and both x values must agree within a pixel.
  const QPointF under = (at - image->imageRect().topLeft()) / image->zoom();
  EXPECT_NEAR(under.x(), ((at - fitted.topLeft()) / 1.0).x(), 1.0) << "the point under the pointer stayed there";
  const QPointF before = image->offset();
  QTest::mousePress(image, Qt::LeftButton, {}, QPoint(200, 200));
  // A drag of 60 by 30 pixels must move the offset.
  QTest::mouseMove(image, QPoint(260, 230));
  QTest::mouseRelease(image, Qt::LeftButton, {}, QPoint(260, 230));
  EXPECT_NE(image->offset(), before);
  QTest::mousePress(image, Qt::LeftButton, {}, QPoint(100, 100));
  // Dragging almost the full width and height would pull the picture's top-left inside the view;
  // the clamp keeps its left and top at or above the view's edge, within half a pixel.
  QTest::mouseMove(image, QPoint(image->width() - 5, image->height() - 5));
  QTest::mouseRelease(image, Qt::LeftButton, {}, QPoint(image->width() - 5, image->height() - 5));
  EXPECT_LE(image->imageRect().left(), 0.5);
  EXPECT_LE(image->imageRect().top(), 0.5);
  EXPECT_TRUE(shown.picture("task-details-viewer-zoomed"));

  // Its close button closes the viewer alone.
  QTest::mouseClick(shown.find("CloseViewer"), Qt::LeftButton);
  QTest::qWait(20);
  // Only the viewer's overlay goes; the details dialog stays open below.
  EXPECT_EQ(overlays().size(), 1u);
  EXPECT_NE(shown.find<TaskDetailDialog>("TaskDetailDialog"), nullptr);
}

TEST_F(TaskDetailsTest, AnHourOfTranscriptShowsAtOnceAndSelectsWhole) {
  QString text;
  // Each turn adds two lines until the text reaches 400,000 characters.
  for (int turn = 0; text.size() < 400000; ++turn) {
    text += QStringLiteral("Doctor: How is the pain at number %1 on the scale today?\n").arg(turn);
    text += QStringLiteral("Patient: It comes and goes, worse when I climb the stairs at home.\n");
  }
  QElapsedTimer timer;
  timer.start();
  open(taskWith([&](AITaskFields& fields) { fields.transcript = text.toStdString(); }));
  auto* transcript = shown.find<QPlainTextEdit>("Transcript");
  ASSERT_NE(transcript, nullptr);
  QTest::qWait(10);
  // The limit covers opening and the 10 ms wait together.
  EXPECT_LT(timer.elapsed(), 1500) << "shown in " << timer.elapsed() << " ms";
  EXPECT_LE(transcript->height(), 300) << "a long transcript scrolls inside its box";

  timer.restart();
  transcript->setFocus();
  QTest::keyClick(transcript, Qt::Key_A, Qt::ControlModifier);
  // selectedText turns each newline into one paragraph separator, so a whole selection has the
  // same length as the text.
  EXPECT_EQ(transcript->textCursor().selectedText().size(), text.size());
  EXPECT_LT(timer.elapsed(), 1500) << "selected in " << timer.elapsed() << " ms";
  EXPECT_TRUE(shown.picture("task-details-long-transcript"));
}

}  // namespace
}  // namespace zovra::app
