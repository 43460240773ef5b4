#include "app/providers/ai_tasks.h"

#include <algorithm>
#include <utility>

#include "async/detached.h"

namespace zovra::app {
namespace {

// The tasks with `taskId` replaced by what `change` makes of them; none when no task has that id.
template <typename Change>
std::optional<std::vector<AITask>> changed(const std::vector<AITask>& tasks, const std::string& taskId, Change change) {
  std::vector<AITask> next = tasks;
  bool found = false;
  for (auto& task : next) {
    if (task.id() != taskId) continue;
    task = change(task);
    found = true;
  }
  if (!found) return std::nullopt;
  return next;
}

}  // namespace

void AiTasks::addTask(AITask task) {
  std::vector<AITask> next;
  next.reserve(state().size() + 1);
  next.push_back(std::move(task));
  next.insert(next.end(), state().begin(), state().end());
  // Only what has finished may go: an unfinished task out of sight could no longer be
  // cancelled or retried, and would hold its patient's later tasks for the rest of the run.
  for (auto oldest = next.size(); next.size() > kCapacity && oldest-- > 0;) {
    if (next[oldest].status() == TaskStatus::completed) next.erase(next.begin() + static_cast<std::ptrdiff_t>(oldest));
  }
  setState(std::move(next));
}

void AiTasks::updateTaskData(const std::string& taskId, std::vector<QByteArray> screenshots,
                             std::optional<std::string> transcript, std::optional<backend::ValueMap> noteUpdates) {
  auto next = changed(state(), taskId, [&](const AITask& task) {
    return task.copyWith([&](AITaskFields& fields) {
      fields.screenshots = screenshots;
      fields.transcript = transcript;
      fields.noteUpdates = noteUpdates;
    });
  });
  if (next) setState(std::move(*next));
}

void AiTasks::updateTaskStatus(const std::string& taskId, TaskStatus status, std::optional<std::string> errorMessage) {
  auto next = changed(state(), taskId, [&](const AITask& task) {
    return task.copyWith([&](AITaskFields& fields) {
      fields.status = status;
      if (status == TaskStatus::completed || status == TaskStatus::error) fields.completedAt = LocalDateTime::now();
      if (errorMessage) fields.errorMessage = errorMessage;
    });
  });
  if (next) setState(std::move(*next));
}

void AiTasks::removeTask(const std::string& taskId) {
  std::vector<AITask> next;
  for (const auto& task : state()) {
    if (task.id() != taskId) next.push_back(task);
  }
  if (next.size() != state().size()) setState(std::move(next));
}

void AiTasks::cancelTask(const std::string& taskId, AIRepository& repository) {
  repository.cancelTask(taskId);
  removeTask(taskId);
}

void AiTasks::retryTask(const std::string& taskId, AIRepository& repository) {
  async::startDetached(repository.retryTask(taskId));
}

const state::NotifierProvider<AiTasks> aiTasksProvider("aiTasksProvider", state::Lifetime::keepAlive);

}  // namespace zovra::app
