/*
 * Checks the AI task list in its place at the foot of the rail, as built by the start-up provider.
 * The fixture's provider overrides gain one that builds a full, non-compact TaskListWidget from
 * the page's container. The test runs in order: the list is hidden while no task exists; a session
 * for a patient is stopped into a task and driven until it completes; a click on the list's header
 * shows that task's row. The rail is then checked for clipped widgets at 800x600 and at 700x500.
 */
#include <memory>
#include <string>
#include <vector>

#include <QTest>
#include <gtest/gtest.h>

#include "app/features/ai_tasks/task_item_widget.h"
#include "app/features/ai_tasks/task_list_widget.h"
#include "app/features/main_frame/main_frame_slots.h"
#include "app/features/main_frame/nav_rail.h"
#include "integration/main_frame/main_frame_fixture.h"
#include "support/layout_checks.h"

// The AI task list in its place at the foot of the rail, in the large window's pages, supplied
// as start-up supplies it.
namespace zovra::app {
namespace {

class RailTaskListTest : public MainFrameTest {
 protected:
  std::vector<state::Override> moreOverrides() override {
    // Starts from the base fixture's overrides so they are kept, and only the task-list provider
    // is added.
    std::vector<state::Override> overrides = MainFrameTest::moreOverrides();
    overrides.push_back(railTaskListProvider.overrideWithValue(
        RailTaskListBuilder([](std::shared_ptr<state::Container> container) -> std::unique_ptr<QWidget> {
          // The builder gets the page's container; the test later expects isCompact() to be false
          // for the list built here.
          return std::make_unique<TaskListWidget>(std::move(container), false);
        })));
    return overrides;
  }
};

TEST_F(RailTaskListTest, TheRailShowsTheTasksOnceThereAreAny) {
  const std::string ann = addPatient({{"firstName", "ANN"}, {"lastName", "ONE"}});
  showApp();
  ASSERT_TRUE(waitFor([&] { return find<NavRail>() != nullptr; }));
  // dynamic_cast yields null when the rail's task list is some other widget, and the next
  // assertion stops the test there.
  auto* list = dynamic_cast<TaskListWidget*>(find<NavRail>()->taskList());
  ASSERT_NE(list, nullptr);
  EXPECT_FALSE(list->isCompact());
  EXPECT_FALSE(list->isVisible()) << "no task, no space";

  fake.replyParts(Json::array({textPart(kTranscript)}));
  startOn(ann);
  const std::string done = stopIntoTask();
  ASSERT_TRUE(drive([&] { return statusOf(done) == TaskStatus::completed; }));
  ASSERT_TRUE(waitFor([&] {
    // Finds the rail again on each poll instead of keeping the earlier pointer, and yields null
    // while no rail is found.
    list = find<NavRail>() ? dynamic_cast<TaskListWidget*>(find<NavRail>()->taskList()) : nullptr;
    return list && list->isVisible();
  }));
  // The row is only expected to be visible after this click on the "TasksHeader" child.
  QTest::mouseClick(list->findChild<QWidget*>(QStringLiteral("TasksHeader")), Qt::LeftButton);
  ASSERT_TRUE(waitFor([&] { return list->rows().size() == 1 && list->rows().front()->isVisible(); }));
  EXPECT_EQ(list->rows().front()->task().id(), done);
  EXPECT_TRUE(app->picture("main-frame-rail-tasks"));
  // Each size takes its own picture, named after it, for example "main-frame-rail-tasks-700x500".
  for (const QSize size : {QSize(800, 600), QSize(700, 500)}) {
    app->resize(size);
    EXPECT_EQ(clippedWidgets(*find<NavRail>()), std::vector<std::string>{});
    EXPECT_TRUE(app->picture("main-frame-rail-tasks-" + std::to_string(size.width()) + "x" +
                             std::to_string(size.height())));
  }
}

}  // namespace
}  // namespace zovra::app
