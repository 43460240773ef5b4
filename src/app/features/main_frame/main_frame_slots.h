#pragma once

#include <functional>
#include <memory>

#include <QWidget>

#include "state/container.h"
#include "state/provider.h"

namespace zovra::app {

// Places in the main frame that other screens fill. The application's start-up overrides these
// in the root container with the real builders; until then the places stay empty.

// Builds the rail's AI task list (its large form) for the page's container; none leaves the
// rail's bottom empty.
using RailTaskListBuilder = std::function<std::unique_ptr<QWidget>(std::shared_ptr<state::Container> container)>;
extern const state::Provider<RailTaskListBuilder> railTaskListProvider;

// Opens the settings dialog as a modal dialog inside the window of `from`; the user tile calls it.
using SettingsDialogOpener = std::function<void(QWidget& from, std::shared_ptr<state::Container> container)>;
extern const state::Provider<SettingsDialogOpener> settingsDialogOpenerProvider;

}  // namespace zovra::app
