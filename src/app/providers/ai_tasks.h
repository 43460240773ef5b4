#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <QByteArray>

#include "app/models/ai_task.h"
#include "app/repositories/ai_repository.h"
#include "backend/value.h"
#include "state/notifier.h"

namespace zovra::app {

// The AI tasks of the run, newest first. At most kCapacity of them, except that a task still
// pending, processing or in error is never pushed out: the cap removes completed tasks,
// oldest first. Every change sets a new list.
class AiTasks final : public state::Notifier<std::vector<AITask>> {
 public:
  static constexpr std::size_t kCapacity = 10;

  std::vector<AITask> build() override { return {}; }

  void addTask(AITask task);
  // An id that is not listed changes nothing, here and in the operations below.
  void updateTaskData(const std::string& taskId, std::vector<QByteArray> screenshots,
                      std::optional<std::string> transcript, std::optional<backend::ValueMap> noteUpdates = std::nullopt);
  // Completed and error set completedAt to now; an error message, when given, replaces the old one.
  void updateTaskStatus(const std::string& taskId, TaskStatus status,
                        std::optional<std::string> errorMessage = std::nullopt);
  void removeTask(const std::string& taskId);

  void cancelTask(const std::string& taskId, AIRepository& repository);
  // The repository decides whether the task can run again; if it can, the task shows as
  // processing at once.
  void retryTask(const std::string& taskId, AIRepository& repository);
};

extern const state::NotifierProvider<AiTasks> aiTasksProvider;

}  // namespace zovra::app
