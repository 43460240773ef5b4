/*
 * Adds a task id to the waiting set or removes one from it. If the id is already in the wanted
 * state, the method returns without calling setState, so listeners hear only of real changes.
 */
#include "app/providers/tasks_awaiting_database.h"

namespace zovra::app {

void TasksAwaitingDatabase::setWaiting(const std::string& taskId, bool waiting) {
  if (state().contains(taskId) == waiting) return;
  std::set<std::string> next = state();
  if (waiting) {
    next.insert(taskId);
  } else {
    next.erase(taskId);
  }
  setState(std::move(next));
}

const state::NotifierProvider<TasksAwaitingDatabase> tasksAwaitingDatabaseProvider("tasksAwaitingDatabaseProvider",
                                                                                   state::Lifetime::keepAlive);

}  // namespace zovra::app
