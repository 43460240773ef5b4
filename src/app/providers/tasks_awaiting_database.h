#pragma once

#include <set>
#include <string>

#include "state/notifier.h"

namespace zovra::app {

// The tasks whose note the model has made and that wait for the database to store it, by
// task id. Kept for the run.
class TasksAwaitingDatabase final : public state::Notifier<std::set<std::string>> {
 public:
  std::set<std::string> build() override { return {}; }
  void setWaiting(const std::string& taskId, bool waiting);
};

extern const state::NotifierProvider<TasksAwaitingDatabase> tasksAwaitingDatabaseProvider;

}  // namespace zovra::app
