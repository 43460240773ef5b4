#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QCoro/QCoroTask>

#include "app/services/app_config.h"
#include "app/services/update/appcast.h"
#include "engine/ui_engine.h"
#include "plugins/display_info/display_info_plugin.h"
#include "plugins/network_status/network_status_plugin.h"
#include "plugins/relaunch/relaunch_plugin.h"
#include "plugins/window_control/window_control_plugin.h"
#include "state/container.h"

namespace zovra::app {

class PortableDetector;
class PortableUpdateService;
class PreferencesStore;

// What start-up takes from the process it runs in; tests give their own.
struct StartUpContext {
  ui::UiEngine* engine = nullptr;
  AppConfig config;
  // The application's version text ("0.3.7+0").
  std::string version;
  std::shared_ptr<const PortableDetector> detector;
  // The device preferences store.
  std::function<std::shared_ptr<PreferencesStore>()> openPreferences;
  // The self-update of a portable copy.
  std::function<std::shared_ptr<PortableUpdateService>()> portableUpdates;
  // Ends the process (the portable-update screen's Close).
  std::function<void(int exitCode)> exitProcess;
  // Told of the main application's root state container once it exists.
  std::function<void(const std::shared_ptr<state::Container>&)> onRootContainer;
  // Puts the chosen root view on screen (the engine's root view).
  std::function<void(std::unique_ptr<QWidget>)> showRootView;
  // The connectivity check when start-up began it beside the update feed's fetch; appRunner
  // asks the connectivity monitor itself when none is given.
  std::optional<QCoro::Task<plugins::ConnectivityReport>> connections;
};

// The window of the main application, each step awaited: normal title bar without its buttons,
// out of full screen, maximised or minimised, 800 x 600, centred, at least 700 x 500, a fully
// transparent background, in the taskbar, then shown and focused. `framesUntilShown` (a hold
// of the engine's frames) is let go just before the window is shown: a window still hidden is
// then shown once, at its final size and place.
QCoro::Task<void> prepareWindow(std::shared_ptr<plugins::WindowControlPlugin> window,
                                std::shared_ptr<plugins::DisplayInfoPlugin> displays,
                                std::shared_ptr<void> framesUntilShown);

// Restarts on the user's request (a "Try Again"): the restart count starts afresh.
QCoro::Task<void> relaunchOnRequest(ui::UiEngine* engine);

// The error screen: `reason` below "Zovra could not start", and "Try Again", which restarts
// the application. showStartError shows it in place of every other view.
std::unique_ptr<QWidget> startErrorScreen(ui::UiEngine& engine, const std::string& reason);
void showStartError(ui::UiEngine& engine, const std::string& reason);

// The start-up after the update feed has been read: offline, only the no-connection screen;
// online, the update decision; a portable copy that must update gets the window and the
// portable-update screen at once, before and without the backend; otherwise the backend, a
// signed-out start, the device preferences, the window and the root view (the update-required
// screen, or the main application in its root state container).
QCoro::Task<void> appRunner(StartUpContext context, FeedResult feed);

}  // namespace zovra::app
