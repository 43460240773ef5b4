#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "app/models/ai_task.h"
#include "async/scheduler.h"
#include "state/notifier.h"

namespace zovra::app {

// The compact strip's tasks: the tasks of aiTasksProvider in the order they first appeared
// (oldest first), each in its latest state. A completed task leaves kCompletedStay after its
// completion; a task that leaves the task list (cancelled, or pushed out once completed)
// leaves here too. Tasks listed before this list was first built are not copied.
class RecentTasks final : public state::Notifier<std::vector<AITask>> {
 public:
  static constexpr std::chrono::seconds kCompletedStay{5};

  std::vector<AITask> build() override;

 private:
  void tasksChanged(const std::vector<AITask>& previous, const std::vector<AITask>& next);
  void handleCreation(const AITask& task);
  void handleUpdate(const AITask& task);
  void handleCompletion(const AITask& task);
  void remove(const std::string& taskId);

  std::vector<async::Timer> _departures;
};

extern const state::NotifierProvider<RecentTasks> recentTasksProvider;

}  // namespace zovra::app
