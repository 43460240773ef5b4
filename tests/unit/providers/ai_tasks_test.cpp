/*
 * Tests the AI task list notifier and the recent-tasks list that follows it. The container's app
 * configuration is overridden, and time comes from a manual scheduler, so delays pass only when
 * the test advances the clock. Tasks are listed newest first. idsOf renders a list as
 * space-separated ids, with a plus after each completed task, which keeps the expected lists
 * readable.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/providers/ai_tasks.h"
#include "app/providers/recent_tasks.h"
#include "app/scribe/ai_repository_provider.h"
#include "app/services/app_config_provider.h"
#include "async/loop.h"
#include "async/manual_scheduler.h"
#include "state/container.h"

namespace zovra::app {
namespace {

using namespace std::chrono_literals;

// Every test task shares one patient; only the id and the status vary.
AITask task(const std::string& id, TaskStatus status = TaskStatus::pending) {
  return AITask({.id = id, .patientId = "p", .patientName = "DOE, JO", .status = status});
}

std::string idsOf(const std::vector<AITask>& tasks) {
  std::string ids;
  for (const auto& t : tasks) ids += t.id() + (t.status() == TaskStatus::completed ? "+" : "") + " ";
  return ids;
}

class AiTasksTest : public ::testing::Test {
 protected:
  std::shared_ptr<async::ManualScheduler> clock = std::make_shared<async::ManualScheduler>();
  // Declared before the container, so the manual scheduler is in place when the container and its
  // notifier are made.
  async::ScopedScheduler scoped{clock};
  std::shared_ptr<state::Container> root = state::Container::create({appConfigProvider.overrideWithValue(AppConfig{})});
  std::shared_ptr<AiTasks> tasks = root->notifier(aiTasksProvider);

  std::string listed() { return idsOf(root->read(aiTasksProvider)); }
  // Runs pending work first, because the recent list is updated asynchronously.
  std::string recent() {
    async::runPendingWork();
    return idsOf(root->read(recentTasksProvider));
  }
};

TEST_F(AiTasksTest, TheCapPushesOutCompletedTasksOnlyOldestFirst) {
  for (int i = 0; i < 10; ++i) tasks->addTask(task("t" + std::to_string(i), i % 3 == 0 ? TaskStatus::completed : TaskStatus::pending));
  // Ten tasks fill the list, and t0, t3, t6 and t9 are the completed ones.
  EXPECT_EQ(listed(), "t9+ t8 t7 t6+ t5 t4 t3+ t2 t1 t0+ ");
  tasks->addTask(task("t10"));
  // An eleventh task drops t0, the oldest completed task, so the list stays at ten.
  EXPECT_EQ(listed(), "t10 t9+ t8 t7 t6+ t5 t4 t3+ t2 t1 ");
  tasks->addTask(task("t11"));
  tasks->addTask(task("t12"));
  tasks->addTask(task("t13"));
  // Only unfinished tasks remain: they all stay, beyond the cap.
  tasks->addTask(task("t14", TaskStatus::error));
  // t11 to t13 push out t3 and t6, and t14 pushes out t9. With no completed task left, nothing is
  // dropped and the list reaches eleven.
  EXPECT_EQ(listed(), "t14 t13 t12 t11 t10 t8 t7 t5 t4 t2 t1 ");
}

TEST_F(AiTasksTest, StatusAndDataChangesFollowTheirRules) {
  tasks->addTask(task("a"));
  tasks->addTask(task("b"));
  tasks->updateTaskStatus("a", TaskStatus::error, "boom");
  clock->advance(1min);
  tasks->updateTaskStatus("a", TaskStatus::processing);
  // Index 1 because the list is newest first and b was added after a.
  auto a = root->read(aiTasksProvider)[1];
  EXPECT_EQ(a.status(), TaskStatus::processing);
  EXPECT_EQ(a.errorMessage(), "boom");  // kept while the retry runs
  // The error at the scheduler's starting time stamped completedAt, and the move back to
  // processing keeps that stamp.
  EXPECT_EQ(a.completedAt(), LocalDateTime::fromQDateTime(QDateTime(QDate(2026, 1, 5), QTime(9, 0))));
  tasks->updateTaskStatus("a", TaskStatus::completed);
  a = root->read(aiTasksProvider)[1];
  // Completion one minute later stamps the advanced time.
  EXPECT_EQ(a.completedAt(), LocalDateTime::fromQDateTime(QDateTime(QDate(2026, 1, 5), QTime(9, 1))));
  EXPECT_EQ(a.errorMessage(), "boom");

  tasks->updateTaskData("a", {QByteArray("jpg")}, "Doctor: hello", backend::ValueMap{{"history", "x"}});
  a = root->read(aiTasksProvider)[1];
  EXPECT_EQ(a.transcript(), "Doctor: hello");
  EXPECT_EQ(a.noteUpdates(), (backend::ValueMap{{"history", "x"}}));
  // Passing no note updates clears the earlier ones instead of keeping them.
  tasks->updateTaskData("a", {}, std::nullopt);
  EXPECT_EQ(root->read(aiTasksProvider)[1].noteUpdates(), std::nullopt);

  const auto before = root->read(aiTasksProvider);
  tasks->updateTaskStatus("nope", TaskStatus::completed);
  tasks->removeTask("nope");
  // An unknown id leaves the list unchanged, both for a status update and for a removal.
  EXPECT_EQ(root->read(aiTasksProvider), before);
  tasks->removeTask("a");
  EXPECT_EQ(listed(), "b ");
}

TEST_F(AiTasksTest, RecentTasksMirrorArrivalOrderAndFollowRemovalsAndCompletion) {
  // The repository's provider starts the recent list, so it sees the very first task.
  root->read(aiRepositoryProvider);
  tasks->addTask(task("a"));
  tasks->addTask(task("b"));
  tasks->addTask(task("c"));
  EXPECT_EQ(recent(), "a b c ");

  tasks->updateTaskStatus("b", TaskStatus::processing);
  // Read without running pending work, yet the status change already shows in the recent list.
  EXPECT_EQ(root->read(recentTasksProvider)[1].status(), TaskStatus::processing);

  tasks->removeTask("a");  // cancelled
  EXPECT_EQ(recent(), "b c ");

  tasks->updateTaskStatus("b", TaskStatus::completed);
  EXPECT_EQ(recent(), "b+ c ");
  // A completed task stays in the recent list for 5000 ms: at 4999 ms it is still listed, and one
  // more millisecond removes it.
  clock->advance(4999ms);
  EXPECT_EQ(recent(), "b+ c ");
  clock->advance(1ms);
  EXPECT_EQ(recent(), "c ");
  // Leaving the recent list does not remove the task from the main list.
  EXPECT_EQ(listed(), "c b+ ");
}

TEST(RecentTasksStartTest, TasksListedBeforeTheRecentListExistAreNotCopied) {
  auto root = state::Container::create();
  root->notifier(aiTasksProvider)->addTask(task("early"));
  // early was added before the recent list was first read, so it is not copied in.
  EXPECT_TRUE(root->read(recentTasksProvider).empty());
  root->notifier(aiTasksProvider)->addTask(task("later"));
  async::runPendingWork();
  EXPECT_EQ(idsOf(root->read(recentTasksProvider)), "later ");
}

}  // namespace
}  // namespace zovra::app

namespace zovra::app {
namespace {

TEST(AiRequestSizeLimitTest, ComesFromTheConfiguration) {
  AppConfig config;
  config.modelService.requestSizeLimit = 1'234'567;
  auto root = state::Container::create({appConfigProvider.overrideWithValue(config)});
  // The configured limit comes back unchanged as an unsigned value.
  EXPECT_EQ(root->read(aiRequestSizeLimitProvider), 1'234'567u);
}

}  // namespace
}  // namespace zovra::app
