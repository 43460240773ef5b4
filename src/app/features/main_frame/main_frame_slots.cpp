/*
 * Both slots are kept alive and do nothing by default: the builder returns null, so the rail adds
 * no task list and no divider, and the opener opens nothing.
 */
#include "app/features/main_frame/main_frame_slots.h"

namespace zovra::app {

const state::Provider<RailTaskListBuilder> railTaskListProvider(
    "railTaskListProvider", state::Lifetime::keepAlive,
    [](state::Ref) { return RailTaskListBuilder([](std::shared_ptr<state::Container>) { return nullptr; }); });

const state::Provider<SettingsDialogOpener> settingsDialogOpenerProvider(
    "settingsDialogOpenerProvider", state::Lifetime::keepAlive,
    [](state::Ref) { return SettingsDialogOpener([](QWidget&, std::shared_ptr<state::Container>) {}); });

}  // namespace zovra::app
