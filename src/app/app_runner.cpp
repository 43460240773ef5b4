#include "app/app_runner.h"

#include <QApplication>

#include "app/app_router.h"
#include "app/features/ai_tasks/task_list_widget.h"
#include "app/features/gate/no_connection_screen.h"
#include "app/features/gate/update_required_screen.h"
#include "app/features/main_frame/main_frame_slots.h"
#include "app/features/portable_update/portable_update_screen.h"
#include "app/features/settings/settings_dialog.h"
#include "app/features/start_up/start_error_screen.h"
#include "app/providers/app_router_provider.h"
#include "app/repositories/firebase_auth_repository.h"
#include "app/router_builder.h"
#include "app/services/app_config_provider.h"
#include "app/services/connectivity_provider.h"
#include "app/services/preferences_store_provider.h"
#include "app/services/restart_budget.h"
#include "app/services/snackbar_message_provider.h"
#include "app/services/ui_engine_provider.h"
#include "app/services/update/portable_detector.h"
#include "app/services/update/semantic_version.h"
#include "app/services/update/update_feed.h"
#include "app/window/restore_large_window.h"
#include "app/window/window_centering.h"
#include "async/detached.h"
#include "backend/plugins/backend_auth.h"
#include "backend/plugins/backend_core.h"
#include "console/console.h"
#include "plugins/network_status/network_status_plugin.h"
#include "plugins/update_check/update_check_plugin.h"

namespace zovra::app {
namespace {

using namespace std::chrono_literals;

QCoro::Task<void> checkForInstalledUpdate(ui::UiEngine& engine, std::string feedAddress) {
  auto checker = engine.plugin<plugins::UpdateCheckPlugin>();
  // Each task is bound before it is awaited: no argument temporary inside a co_await.
  auto setFeed = checker->setFeedUrl(std::move(feedAddress));
  co_await std::move(setFeed);
  co_await checker->checkForUpdates(plugins::UpdateCheckMode::foreground);
  co_await checker->setScheduledCheckInterval(0s);
}

// Every run starts signed out, whatever the previous run left; each half is tried on its own.
QCoro::Task<void> signOutOfBackend(ui::UiEngine& engine) {
  try {
    const auto auth = engine.plugin<backend::BackendAuth>()->auth();
    co_await auth->signOut();
  } catch (...) {
    console::printLine("Error during initial sign out: " + async::errorText(std::current_exception()));
  }
}

// The other half, forgetting the stored Google credential (FirebaseAuthRepository::signOutGoogle),
// is a round trip to the credential store: it starts with the backend and is awaited once the
// first view is up, so that its wait overlaps the start. Nothing uses the credential meanwhile:
// the store runs its jobs in the order they were asked for, and a sign-in's come after it.
QCoro::Task<void> finishGoogleSignOut(QCoro::Task<void> forgetGoogle) {
  try {
    co_await std::move(forgetGoogle);
  } catch (...) {
    console::printLine("Error during initial sign out: " + async::errorText(std::current_exception()));
  }
}

std::unique_ptr<QWidget> portableUpdateRoot(const StartUpContext& context, const FeedResult& feed,
                                            std::shared_ptr<plugins::WindowControlPlugin> window) {
  return std::make_unique<PortableUpdateScreen>(
      QString::fromStdString(context.version), portablePackageFor(feed, context.config.signIn.webPortalAddress),
      context.portableUpdates(), std::move(window), context.exitProcess);
}

// Once the view has bound its message area.
void tellOfResetDeviceSettings(state::Container& root) {
  try {
    root.read(snackbarMessageProvider)->setMessage(PreferencesStore::kResetMessage);
  } catch (...) {
    console::printLine("The reset of the device settings could not be shown: " +
                       async::errorText(std::current_exception()));
  }
}

std::unique_ptr<QWidget> mainApplicationRoot(const StartUpContext& context, std::shared_ptr<PreferencesStore> store) {
  const bool reset = store->wasReset();
  auto root = state::Container::create(
      {preferencesStoreProvider.overrideWithValue(std::move(store)), appConfigProvider.overrideWithValue(context.config),
       uiEngineProvider.overrideWithValue(context.engine), appRouterProvider.overrideWith(appRouter),
       settingsDialogOpenerProvider.overrideWithValue(
           [](QWidget& from, std::shared_ptr<state::Container> container) { showSettingsDialog(from, container); }),
       railTaskListProvider.overrideWithValue([](std::shared_ptr<state::Container> container) -> std::unique_ptr<QWidget> {
         return std::make_unique<TaskListWidget>(std::move(container), false);
       })});
  if (context.onRootContainer) context.onRootContainer(root);
  std::unique_ptr<QWidget> view = buildApplicationRoot(root);
  if (reset) tellOfResetDeviceSettings(*root);
  return view;
}

}  // namespace

QCoro::Task<void> prepareWindow(std::shared_ptr<plugins::WindowControlPlugin> window,
                                std::shared_ptr<plugins::DisplayInfoPlugin> displays,
                                std::shared_ptr<void> framesUntilShown) {
  co_await window->waitUntilReadyToShow();
  co_await window->setTitleBarStyle(plugins::TitleBarStyle::normal, false);
  if (co_await window->isFullScreen()) co_await window->leaveFullScreen();
  if (co_await window->isMaximized()) co_await window->unmaximize();
  if (co_await window->isMinimized()) co_await window->restore();
  co_await window->setSize(kLargeWindowSize);
  auto centring = centerWindow(window, displays);
  co_await std::move(centring);
  co_await window->setMinimumSize(kLargeWindowMinimumSize);
  co_await window->setBackgroundColor(QColor(0, 0, 0, 0));
  co_await window->setSkipTaskbar(false);
  framesUntilShown.reset();
  co_await window->show();
  co_await window->focus();
}

QCoro::Task<void> relaunchOnRequest(ui::UiEngine* engine) {
  const auto relauncher = engine->plugin<plugins::RelaunchPlugin>();
  auto relaunch = relauncher->relaunch(RestartBudget::freshStartEnvironment());
  co_await std::move(relaunch);
}

std::unique_ptr<QWidget> startErrorScreen(ui::UiEngine& engine, const std::string& reason) {
  ui::UiEngine* running = &engine;
  return std::make_unique<StartErrorScreen>(
      QString::fromStdString(reason), [running] { async::startDetached(relaunchOnRequest(running)); },
      engine.plugin<plugins::WindowControlPlugin>(), engine.plugin<plugins::DisplayInfoPlugin>());
}

void showStartError(ui::UiEngine& engine, const std::string& reason) {
  engine.setRootView(startErrorScreen(engine, reason));
}

QCoro::Task<void> appRunner(StartUpContext context, FeedResult feed) {
  ui::UiEngine& engine = *context.engine;
  auto window = engine.plugin<plugins::WindowControlPlugin>();
  auto displays = engine.plugin<plugins::DisplayInfoPlugin>();

  const auto network = engine.plugin<plugins::NetworkStatusPlugin>();
  auto check = context.connections ? std::move(*context.connections) : network->checkConnectivity();
  const plugins::ConnectivityReport connections = co_await std::move(check);
  if (isOfflineReport(connections)) {
    // Nothing else runs: no backend, no state container, no router, no hot keys, and the
    // window keeps the size and place the host gave it.
    ui::UiEngine* running = &engine;
    context.showRootView(
        NoConnectionScreen::standAlone(window, displays, [running] { return relaunchOnRequest(running); }));
    co_return;
  }

  const bool updateRequired = isUpdateRequired(feed.latestVersion, context.version);
  const bool portable = updateRequired && context.detector->isPortable();
  if (updateRequired && portable) {
    // Before the backend: a copy whose backend cannot start must still be able to repair itself.
    co_await window->ensureInitialized();
    async::startDetached(prepareWindow(window, displays, engine.holdFrames()));
    context.showRootView(portableUpdateRoot(context, feed, window));
    co_return;
  }
  if (updateRequired) {
    auto check = checkForInstalledUpdate(engine, updateFeedSettings(context.config).feedAddress);
    co_await std::move(check);
  }

  auto forgetGoogle = FirebaseAuthRepository::signOutGoogle();
  try {
    const auto core = engine.plugin<backend::BackendCore>();
    auto initialize = core->initializeApp(context.config.backend);
    co_await std::move(initialize);
  } catch (...) {
    // Another start would fail the same way: no restart, the reason on the screen instead.
    const std::string reason = async::errorText(std::current_exception());
    console::printLine("The backend could not be initialised: " + reason);
    context.showRootView(startErrorScreen(engine, "The connection to the Zovra service could not be set up: " + reason));
    co_return;
  }
  co_await signOutOfBackend(engine);
  auto store = context.openPreferences();

  co_await window->ensureInitialized();
  // The window is shown with the root view's first frame, which waits until the window is
  // where the preparation puts it: the window appears once, at its final size and place.
  async::startDetached(prepareWindow(window, displays, engine.holdFrames()));

  if (updateRequired) {
    context.showRootView(std::make_unique<UpdateRequiredScreen>(window, displays));
  } else {
    context.showRootView(mainApplicationRoot(context, std::move(store)));
  }
  co_await finishGoogleSignOut(std::move(forgetGoogle));
}

}  // namespace zovra::app
