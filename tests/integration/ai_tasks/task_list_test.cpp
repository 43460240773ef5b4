#include <memory>
#include <string>
#include <vector>

#include <QScrollArea>
#include <cmath>
#include <gtest/gtest.h>

#include "app/features/ai_tasks/task_detail_dialog.h"
#include "app/features/ai_tasks/task_list_widget.h"
#include "app/providers/tasks_awaiting_database.h"
#include "app/widgets/icon_button.h"
#include "app/widgets/icons.h"
#include "app/widgets/spinner.h"
#include "app/widgets/sweep.h"
#include "integration/ai_tasks/task_screens_fixture.h"
#include "routing/overlay_layer.h"

// The task list in its two forms, driven by the real task queue: what each row shows, what its
// buttons do, the header, and when the list takes no space.
namespace zovra::app {
namespace {

class TaskListTest : public TaskScreensTest {
 protected:
  // The row of `id`, or null.
  static TaskItemWidget* rowOf(const TaskListWidget& list, const std::string& id) {
    for (auto* row : list.rows()) {
      if (row->task().id() == id) return row;
    }
    return nullptr;
  }
  // Runs the loop until the lists have caught up with the task list.
  static bool shows(const TaskListWidget& list, const std::vector<std::string>& ids) {
    return QTest::qWaitFor([&] { return idsOf(list.rows()) == ids; }, 5000);
  }
  static std::vector<routing::Overlay*> overlaysOf(QWidget& window) {
    return routing::OverlayLayer::of(window)->overlays();
  }
};

// What a row shows for each status, in either form where they agree.
struct RowLook {
  TaskStatus status;
  bool spinner;           // the mark is a progress indicator
  Icon icon;              // the mark's icon otherwise
  ThemeColor markColour;
  ThemeColor nameColour;
  bool retry;
  bool cancel;
  bool sweepLarge;
  bool sweepCompact;
};

const RowLook kLooks[] = {
    {TaskStatus::pending, false, Icon::clock, &Theme::orange, &Theme::onSurface, false, true, false, false},
    {TaskStatus::processing, true, Icon::clock, &Theme::primary, &Theme::onSurface, false, true, true, true},
    {TaskStatus::completed, false, Icon::checkMark, &Theme::green, &Theme::onSurface, false, false, false, true},
    {TaskStatus::error, false, Icon::error, &Theme::error, &Theme::error, true, true, false, false},
};

void expectLook(const TaskItemWidget& row, bool compact) {
  const Theme& theme = Theme::current();
  const RowLook* look = nullptr;
  for (const auto& candidate : kLooks) {
    if (candidate.status == row.task().status()) look = &candidate;
  }
  ASSERT_NE(look, nullptr);
  SCOPED_TRACE(row.task().patientName() + (compact ? " (compact)" : " (large)"));
  QWidget* mark = row.findChild<QWidget*>("StatusMark");
  ASSERT_NE(mark, nullptr);
  if (look->spinner) {
    EXPECT_NE(dynamic_cast<Spinner*>(mark), nullptr);
  } else {
    auto* icon = dynamic_cast<IconView*>(mark);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->icon(), look->icon);
    EXPECT_EQ(icon->color(), theme.*look->markColour);
  }
  auto* name = row.findChild<ElidedLabel*>("PatientName");
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->text().toStdString(), row.task().patientName());
  EXPECT_EQ(name->color(), theme.*look->nameColour);
  EXPECT_EQ(row.retryButton() != nullptr, look->retry);
  EXPECT_EQ(row.cancelButton() != nullptr, look->cancel);
  EXPECT_EQ(row.findChild<QWidget*>("Sweep") != nullptr, compact ? look->sweepCompact : look->sweepLarge);
  EXPECT_EQ(row.height(), compact ? TaskItemWidget::kCompactHeight : TaskItemWidget::kLargeHeight);
}

TEST_F(TaskListTest, RowsFollowTheQueueAndTheirButtonsReachIt) {
  const std::string ann = addPatient({{"firstName", "ANN"}, {"lastName", "ONE"}});
  const std::string bob = addPatient({{"firstName", "BOB"}, {"lastName", "TWO"}});
  const std::string cal = addPatient({{"firstName", "CAL"}, {"lastName", "THREE"}});
  auto* large = new TaskListWidget(root, false);
  auto* compact = new TaskListWidget(root, true);
  ScreenWindow rail(railFoot(large), {300, 540});
  ScreenWindow strip(railFoot(compact), {260, 400});

  // Nothing at all: neither form takes space.
  EXPECT_FALSE(large->isVisible());
  EXPECT_FALSE(compact->isVisible());

  fake.replyError(500, "INTERNAL", "The model fell over.");
  const std::string failed = recordTaskOf(ann);
  ASSERT_TRUE(drive([&] { return statusOf(failed) == TaskStatus::error; }));
  const std::string queued = recordTaskOf(ann);
  fake.replyParts(Json::array({textPart(kTranscript)}));
  const std::string done = recordTaskOf(bob);
  ASSERT_TRUE(drive([&] { return statusOf(done) == TaskStatus::completed; }));
  fake.setReplyDelay(2500);
  fake.replyParts(Json::array({textPart("Still thinking.")}));
  const std::string running = recordTaskOf(cal);
  ASSERT_TRUE(drive([&] { return statusOf(running) == TaskStatus::processing; }));
  ASSERT_EQ(statusOf(queued), TaskStatus::pending);

  // The large list: collapsed at first, its header marked with the failure, which would go
  // unnoticed behind a spinner; opened, newest first.
  ASSERT_TRUE(QTest::qWaitFor([&] { return large->isVisible(); }, 3000));
  EXPECT_FALSE(large->isExpanded());
  EXPECT_TRUE(large->rows().empty());
  auto* failure = dynamic_cast<IconView*>(large->headerIndicator());
  ASSERT_NE(failure, nullptr);
  EXPECT_EQ(failure->icon(), Icon::error);
  EXPECT_EQ(failure->color(), Theme::current().error);
  EXPECT_TRUE(rail.picture("task-list-large-collapsed"));
  QTest::mouseClick(rail.find("TasksHeader"), Qt::LeftButton);
  EXPECT_TRUE(large->isExpanded());
  ASSERT_TRUE(shows(*large, {running, done, queued, failed}));
  for (auto* row : large->rows()) expectLook(*row, false);
  // At most a third of the window high, scrolling beyond.
  auto* scroll = rail.find<QScrollArea>("TaskScroll");
  ASSERT_NE(scroll, nullptr);
  EXPECT_LE(scroll->height(), rail.window.height() / 3);
  EXPECT_EQ(scroll->height(), rail.window.height() / 3) << "four rows need more";
  EXPECT_TRUE(rail.picture("task-list-large-expanded"));

  // The compact list: oldest first, each row and its gap the strip's 35 pixels.
  ASSERT_TRUE(shows(*compact, {failed, queued, done, running}));
  for (auto* row : compact->rows()) expectLook(*row, true);
  EXPECT_EQ(compact->height(), 4 * 35);
  EXPECT_TRUE(strip.picture("task-list-compact"));

  // Details opened while a task runs keep showing it running.
  QTest::mouseClick(rowOf(*large, running), Qt::LeftButton, {}, QPoint(120, 20));
  ASSERT_EQ(overlaysOf(rail.window).size(), 1u);
  auto* details = rail.find<TaskDetailDialog>("TaskDetailDialog");
  ASSERT_NE(details, nullptr);
  EXPECT_EQ(details->task().status(), TaskStatus::processing);
  ASSERT_TRUE(drive([&] { return statusOf(running) == TaskStatus::completed; }));
  fake.setReplyDelay(0);
  EXPECT_EQ(rail.find<QWidget>("CompletedLine"), nullptr);
  EXPECT_EQ(rail.find<TaskDetailDialog>("TaskDetailDialog")->task().status(), TaskStatus::processing);
  QTest::mouseClick(rail.find("CloseDetails"), Qt::LeftButton);
  QTest::qWait(20);
  EXPECT_TRUE(overlaysOf(rail.window).empty());
  ASSERT_TRUE(QTest::qWaitFor([&] { return rowOf(*large, running) && rowOf(*large, running)->task().completedAt(); }, 3000));
  QTest::mouseClick(rowOf(*large, running), Qt::LeftButton, {}, QPoint(120, 20));
  EXPECT_NE(rail.find<QWidget>("CompletedLine"), nullptr) << "opened again, it shows the new state";
  QTest::mouseClick(rail.find("CloseDetails"), Qt::LeftButton);

  // Cancel from the strip: the waiting task leaves both lists, and nothing of it is sent.
  const auto requestsBefore = fake.requests().size();
  QTest::mouseClick(rowOf(*compact, queued)->cancelButton(), Qt::LeftButton);
  EXPECT_FALSE(task(queued));
  ASSERT_TRUE(shows(*large, {running, done, failed}));
  // (Completed tasks may have left the strip meanwhile, as the clock moved on.)
  ASSERT_TRUE(QTest::qWaitFor([&] { return !rowOf(*compact, queued); }, 3000));
  EXPECT_NE(rowOf(*compact, failed), nullptr);

  // Retry: the row shows the task running at once, then done.
  fake.replyParts(Json::array({textPart("At last.")}));
  QTest::mouseClick(rowOf(*large, failed)->retryButton(), Qt::LeftButton);
  EXPECT_EQ(statusOf(failed), TaskStatus::processing);
  ASSERT_TRUE(QTest::qWaitFor([&] { return rowOf(*large, failed) && rowOf(*large, failed)->task().status() == TaskStatus::processing; }, 3000));
  EXPECT_NE(dynamic_cast<Spinner*>(large->headerIndicator()), nullptr) << "no failure left, one task running";
  ASSERT_TRUE(drive([&] { return statusOf(failed) == TaskStatus::completed; }));
  EXPECT_EQ(fake.requests().size(), requestsBefore + 1);
  EXPECT_FALSE(printed("Starting processing for task: " + queued));

  // Everything done: the header shows the history icon.
  ASSERT_TRUE(QTest::qWaitFor([&] { return dynamic_cast<IconView*>(large->headerIndicator()) != nullptr; }, 3000));
  EXPECT_EQ(static_cast<IconView*>(large->headerIndicator())->icon(), Icon::history);
  EXPECT_TRUE(rail.picture("task-list-large-done"));

  // Completed tasks leave the strip a few seconds later; the large list keeps them.
  clock->advance(std::chrono::seconds(6));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !compact->isVisible(); }, 3000));
  EXPECT_EQ(idsOf(large->rows()), (std::vector<std::string>{running, done, failed}));
  // Closed again, the section lists nothing.
  QTest::mouseClick(rail.find("TasksHeader"), Qt::LeftButton);
  EXPECT_FALSE(large->isExpanded());
  EXPECT_TRUE(large->rows().empty());
}

// The contrast ratio of two colours, as the accessibility guidelines reckon it (4.5 is the
// least they ask of body text).
double contrastRatio(QColor a, QColor b) {
  const auto luminance = [](QColor colour) {
    const auto channel = [](double value) {
      return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
  };
  const double first = luminance(a) + 0.05;
  const double second = luminance(b) + 0.05;
  return std::max(first, second) / std::min(first, second);
}

// The lowest contrast between the text and its background over the strips of `picture`, each
// a few pixels wide: the darkest and the lightest pixel of a strip that holds some text.
double lowestTextContrast(const QImage& picture) {
  double lowest = 100;
  for (int left = 0; left + 6 <= picture.width(); left += 6) {
    QColor darkest = Qt::white;
    QColor lightest = Qt::black;
    for (int x = left; x < left + 6; ++x) {
      for (int y = 0; y < picture.height(); ++y) {
        const QColor pixel = picture.pixelColor(x, y);
        if (pixel.lightnessF() < darkest.lightnessF()) darkest = pixel;
        if (pixel.lightnessF() > lightest.lightnessF()) lightest = pixel;
      }
    }
    // A strip between letters has nothing to read.
    if (lightest.lightnessF() - darkest.lightnessF() < 0.2) continue;
    lowest = std::min(lowest, contrastRatio(darkest, lightest));
  }
  return lowest;
}

TEST_F(TaskListTest, AFinishedRowOnTheStripKeepsItsNameReadableThroughoutItsSweep) {
  const AITask done(AITaskFields{.id = "done", .patientName = "ONE, ANN", .status = TaskStatus::completed});
  ScreenWindow strip(std::make_unique<TaskItemWidget>(root, done, true), {260, TaskItemWidget::kCompactHeight});
  QWidget* name = strip.find<QWidget>("PatientName");
  ASSERT_NE(name, nullptr);
  ASSERT_NE(strip.find<QWidget>("Sweep"), nullptr);
  const QRect area(name->mapTo(&strip.window, QPoint(0, 0)), QSize(name->sizeHint().width(), name->height()));
  double lowest = 100;
  for (int step = 0; step < 15; ++step) {
    clock->advance(std::chrono::milliseconds(Sweep::kPeriodMs / 15));
    lowest = std::min(lowest, lowestTextContrast(strip.window.grab(area).toImage()));
  }
  EXPECT_GE(lowest, 4.5);
  EXPECT_TRUE(strip.picture("task-row-compact-completed"));
}

TEST_F(TaskListTest, ARowWhoseNoteWaitsForTheDatabaseSaysSoUntilItIsStored) {
  const std::string ann = addPatient({{"firstName", "ANN"}, {"lastName", "ONE"}});
  auto* large = new TaskListWidget(root, false);
  auto* compact = new TaskListWidget(root, true);
  ScreenWindow rail(railFoot(large), {300, 540});
  ScreenWindow strip(railFoot(compact), {260, 400});
  fake.setReplyDelay(2500);
  fake.replyParts(Json::array({textPart("Still thinking.")}));
  const std::string running = recordTaskOf(ann);
  ASSERT_TRUE(drive([&] { return statusOf(running) == TaskStatus::processing; }));
  ASSERT_TRUE(QTest::qWaitFor([&] { return large->isVisible(); }, 3000));
  QTest::mouseClick(rail.find("TasksHeader"), Qt::LeftButton);
  ASSERT_TRUE(shows(*large, {running}));
  ASSERT_TRUE(shows(*compact, {running}));

  const auto marks = [&](const TaskListWidget& list) { return rowOf(list, running)->findChild<QWidget*>("StatusMark"); };
  const auto nameIn = [&](const TaskListWidget& list) {
    return rowOf(list, running)->findChild<ElidedLabel*>("PatientName")->text().toStdString();
  };
  root->notifier(tasksAwaitingDatabaseProvider)->setWaiting(running, true);
  for (const TaskListWidget* list : {large, compact}) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return dynamic_cast<IconView*>(marks(*list)) != nullptr; }, 3000));
    EXPECT_EQ(static_cast<IconView*>(marks(*list))->icon(), Icon::wifiOff);
    EXPECT_EQ(static_cast<IconView*>(marks(*list))->color(), Theme::current().orange);
    EXPECT_TRUE(rowOf(*list, running)->toolTip().startsWith("Waiting for the database"));
  }
  EXPECT_EQ(nameIn(*large), "ONE, ANN · waiting to save");
  EXPECT_EQ(nameIn(*compact), "ONE, ANN") << "the strip's row has room for the name only";
  EXPECT_TRUE(rail.picture("task-list-large-waiting-for-database"));
  EXPECT_TRUE(strip.picture("task-list-compact-waiting-for-database"));

  root->notifier(tasksAwaitingDatabaseProvider)->setWaiting(running, false);
  for (const TaskListWidget* list : {large, compact}) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return dynamic_cast<Spinner*>(marks(*list)) != nullptr; }, 3000));
    EXPECT_TRUE(rowOf(*list, running)->toolTip().isEmpty());
  }
  EXPECT_EQ(nameIn(*large), "ONE, ANN");
  ASSERT_TRUE(drive([&] { return statusOf(running) == TaskStatus::completed; }));
  fake.setReplyDelay(0);
}

TEST_F(TaskListTest, WithoutAFlagTheFormFollowsTheWindowWidth) {
  const std::string ann = addPatient({{"firstName", "ANN"}, {"lastName", "ONE"}});
  auto* list = new TaskListWidget(root);
  ScreenWindow shown(railFoot(list), {800, 600});
  fake.replyParts(Json::array({textPart(kTranscript)}));
  const std::string done = recordTaskOf(ann);
  ASSERT_TRUE(drive([&] { return statusOf(done) == TaskStatus::completed; }));
  ASSERT_TRUE(QTest::qWaitFor([&] { return list->isVisible(); }, 3000));
  EXPECT_FALSE(list->isCompact());
  shown.resize({261, 600});
  EXPECT_TRUE(list->isCompact());
  EXPECT_EQ(list->rows().size(), 1u);
  shown.resize({262, 600});
  EXPECT_FALSE(list->isCompact());
}

}  // namespace
}  // namespace zovra::app
