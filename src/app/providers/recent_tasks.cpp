/*
 * Keeps the compact strip's task list in step with aiTasksProvider by comparing each previous and
 * next list the listener reports. Tasks that are gone are removed first. The next list is then
 * walked from its end, so new tasks are appended oldest first. A task that turns completed is
 * updated and given a timer that removes it after kCompletedStay; any other change replaces the
 * held copy in place. The listener and the timers capture only a weak pointer, so they do nothing
 * once the notifier is gone.
 */
#include "app/providers/recent_tasks.h"

#include <map>
#include <memory>

#include "app/providers/ai_tasks.h"

namespace zovra::app {

std::vector<AITask> RecentTasks::build() {
  std::weak_ptr<RecentTasks> weak = std::static_pointer_cast<RecentTasks>(shared_from_this());
  ref().listen(aiTasksProvider, [weak](const std::vector<AITask>& previous, const std::vector<AITask>& next) {
    if (auto self = weak.lock()) self->tasksChanged(previous, next);
  });
  // The list starts empty; only changes reported after this point fill it.
  return {};
}

void RecentTasks::tasksChanged(const std::vector<AITask>& previous, const std::vector<AITask>& next) {
  std::map<std::string, const AITask*> before;
  for (const auto& task : previous) before.emplace(task.id(), &task);
  std::map<std::string, bool> listed;
  for (const auto& task : next) listed.emplace(task.id(), true);

  for (const auto& task : previous) {
    if (!listed.contains(task.id())) remove(task.id());
  }
  // The task list is newest first; this list keeps the order of arrival.
  for (auto task = next.rbegin(); task != next.rend(); ++task) {
    const auto found = before.find(task->id());
    if (found == before.end()) {
      handleCreation(*task);
    } else if (found->second->status() != TaskStatus::completed && task->status() == TaskStatus::completed) {
      handleCompletion(*task);
    } else if (!(*found->second == *task)) {
      handleUpdate(*task);
    }
  }
}

void RecentTasks::handleCreation(const AITask& task) {
  std::vector<AITask> next = state();
  next.push_back(task);
  setState(std::move(next));
}

void RecentTasks::handleUpdate(const AITask& task) {
  std::vector<AITask> next = state();
  bool found = false;
  for (auto& entry : next) {
    if (entry.id() != task.id()) continue;
    entry = task;
    found = true;
  }
  // A task that is not held here, such as one listed before build, is skipped rather than added.
  if (found) setState(std::move(next));
}

void RecentTasks::handleCompletion(const AITask& task) {
  handleUpdate(task);
  std::weak_ptr<RecentTasks> weak = std::static_pointer_cast<RecentTasks>(shared_from_this());
  // Each timer is stored in _departures and is never taken out of it.
  _departures.push_back(async::scheduler().callAfter(kCompletedStay, [weak, id = task.id()] {
    if (auto self = weak.lock()) self->remove(id);
  }));
}

void RecentTasks::remove(const std::string& taskId) {
  std::vector<AITask> next;
  for (const auto& task : state()) {
    if (task.id() != taskId) next.push_back(task);
  }
  if (next.size() != state().size()) setState(std::move(next));
}

const state::NotifierProvider<RecentTasks> recentTasksProvider("recentTasksProvider", state::Lifetime::keepAlive);

}  // namespace zovra::app
