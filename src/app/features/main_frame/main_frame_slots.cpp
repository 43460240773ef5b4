#include "app/features/main_frame/main_frame_slots.h"

#include "app/features/ai_tasks/task_list_widget.h"

namespace zovra::app {

const state::Provider<RailTaskListBuilder> railTaskListProvider(
    "railTaskListProvider", state::Lifetime::keepAlive,
    [](state::Ref) {
      return RailTaskListBuilder([](std::shared_ptr<state::Container> container) -> std::unique_ptr<QWidget> {
        return std::make_unique<TaskListWidget>(std::move(container), false);
      });
    });

const state::Provider<SettingsDialogOpener> settingsDialogOpenerProvider(
    "settingsDialogOpenerProvider", state::Lifetime::keepAlive,
    [](state::Ref) { return SettingsDialogOpener([](QWidget&, std::shared_ptr<state::Container>) {}); });

}  // namespace zovra::app
