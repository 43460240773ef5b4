/*
 * Chooses the screen the router may show and the window's behaviour from four states (offline,
 * signed in, approved, onboarded) and the last AI-selected patient. appRouter builds the router
 * and listens to five providers. The four state listeners re-evaluate the window on a later loop
 * turn, then toggle the refresh stream. The AI patient listener only remembers the id and toggles.
 * Each toggle makes the router run redirect again, which asks decideRedirect where to go and
 * updates the window only when the decision names a target. One AppRouterState is shared by every
 * closure. The container is held weakly, so a closure that outlives it does nothing.
 */
#include "app/app_router.h"

#include <array>
#include <utility>

#include "app/app_routes.h"
#include "app/main_mode.h"
#include "app/providers/account_settings_providers.h"
#include "app/providers/ai_session_flags.h"
#include "app/providers/app_router_provider.h"
#include "app/providers/auth_state_provider.h"
#include "app/providers/user_info_provider.h"
#include "app/services/connectivity_provider.h"
#include "app/services/platform_plugins.h"
#include "app/window/minimize_observer.h"
#include "app/window/signout_on_close_observer.h"
#include "async/detached.h"
#include "async/loop.h"
#include "console/console.h"
#include "error_reporting/navigation_recorder.h"

namespace zovra::app {
namespace {

std::string flagText(bool flag) { return flag ? "true" : "false"; }

}  // namespace

bool isGatePath(const std::string& path) {
  // Only these four are gates; "/0", "/startAi" and patient paths are not, so they count as
  // main-mode targets.
  static constexpr std::array<std::string_view, 4> kGates{kLoginPath, kPendingApprovalPath, kOnboardingPath,
                                                          kNoInternetPath};
  // An exact match only: a path that merely starts with a gate path is not a gate.
  return std::find(kGates.begin(), kGates.end(), path) != kGates.end();
}

// A snapshot of the four providers at the moment of the call; later changes reach the router only
// through its listeners.
AppGateState readGateState(state::Container& container) {
  return gateStateOf(container.read(isOfflineProvider), container.read(authStateProvider),
                     container.read(userInfoProvider), container.read(onBoardingCompletedProvider));
}

bool isMainMode(const AppGateState& state, const std::optional<std::string>& targetLocation) {
  // With no target (a state change), the state alone decides; a gate target keeps the window out
  // of main mode even when every flag is set.
  const bool gateTarget = targetLocation && isGatePath(*targetLocation);
  return !state.offline && state.signedIn && state.approved && state.onboarded && !gateTarget;
}

// The gates are tried in a fixed order and the first that applies wins. For example, offline and
// signed out gives "/no-internet", not "/login".
RedirectDecision decideRedirect(const AppGateState& state, const std::optional<std::string>& aiPatientId,
                                const std::string& path) {
  // A gate that applies: go there (or stay), with the window behaviour of that gate.
  const auto gate = [&path](const char* gatePath) {
    // Already on the gate, the location is none, so the navigation stays; the window target is
    // still the gate, so the window leaves main mode.
    return RedirectDecision{path == gatePath ? std::nullopt : std::optional<std::string>(gatePath), gatePath};
  };
  // A gate that no longer applies: back to "/0", where the redirect runs again.
  const auto leave = [&path](const char* gatePath) -> std::optional<RedirectDecision> {
    // Only a path equal to this gate leaves it. The decision carries no window target; the
    // redirect's next run, for "/0", sets the window.
    if (path != gatePath) return std::nullopt;
    return RedirectDecision{kNoPatientPath, std::nullopt};
  };
  if (state.offline) return gate(kNoInternetPath);
  // Each leave check comes after its own gate check, so a gate that still applies has returned
  // already. Signed in on "/login" while online gives {"/0", none}.
  if (auto left = leave(kNoInternetPath)) return *left;
  if (!state.signedIn) return gate(kLoginPath);
  if (auto left = leave(kLoginPath)) return *left;
  if (!state.approved) return gate(kPendingApprovalPath);
  if (auto left = leave(kPendingApprovalPath)) return *left;
  if (!state.onboarded) return gate(kOnboardingPath);
  if (auto left = leave(kOnboardingPath)) return *left;
  if (aiPatientId) {
    const std::string patientPath = "/" + *aiPatientId;
    // With every gate passed and an AI patient remembered, every path is sent to that patient. For
    // id "42", from "/0" the location is "/42"; on "/42" it is none. The window target is "/42"
    // either way.
    return RedirectDecision{path == patientPath ? std::nullopt : std::optional<std::string>(patientPath), patientPath};
  }
  // No remembered patient: the navigation goes through, and its own path decides the window.
  return RedirectDecision{std::nullopt, path};
}

void AppRouterState::toggleRefresh() {
  _refresh = !_refresh;
  // The subscribers made by refreshSource ignore the value; each added event alone triggers a new
  // redirect run.
  _refreshes.add(_refresh);
}

routing::RefreshSource AppRouterState::refreshSource() const {
  // Each call subscribes the router's callback anew to the same stream and hands back what
  // subscribe returns.
  return [stream = _refreshes.stream()](std::function<void()> onSignal) {
    return stream.subscribe([onSignal = std::move(onSignal)](const bool&) { onSignal(); });
  };
}

void updateWindowBehavior(state::Container& container, AppRouterState& router,
                          const std::optional<std::string>& targetLocation) {
  // Once the close has begun the window is on its way out: the sign-out it makes changes the
  // state, but there is no window behaviour left to switch.
  if (container.read(signoutOnCloseObserverProvider)->closing()) return;
  const bool mainMode = isMainMode(readGateState(container), targetLocation);
  const auto window = container.read(windowControlProvider);
  if (mainMode) {
    // The observers and the close interception are set once per entry into main mode; without the
    // flag, each run would add the observers again.
    if (!router.mainModeListenersAttached) {
      async::startDetached(window->addListener(container.read(minimizeObserverProvider)));
      async::startDetached(window->addListener(container.read(signoutOnCloseObserverProvider)));
      async::startDetached(window->setPreventClose(true));
      router.mainModeListenersAttached = true;
    }
    // Sent on every main-mode run, including the runs that attach nothing.
    async::startDetached(window->setAlwaysOnTop(true));
    return;
  }
  // Detaches only what an earlier main-mode run attached.
  if (router.mainModeListenersAttached) {
    async::startDetached(window->removeListener(container.read(minimizeObserverProvider)));
    async::startDetached(window->removeListener(container.read(signoutOnCloseObserverProvider)));
    async::startDetached(window->setPreventClose(false));
    router.mainModeListenersAttached = false;
  }
  // Every run outside main mode sends these two calls, whether or not anything was attached.
  async::startDetached(window->setAlwaysOnTop(false));
  async::startDetached(window->setTitleBarStyle(plugins::TitleBarStyle::normal, true));
}

std::optional<std::string> redirect(state::Container& container, AppRouterState& router,
                                    const routing::NavigationState& navigation) {
  // Uses the id the AI listener remembered, not a fresh read of its provider.
  const RedirectDecision decision =
      decideRedirect(readGateState(container), router.rememberedAiPatientId, navigation.path);
  // Only the gate-leaving returns have no target; they skip the window, because the follow-up run
  // for "/0" decides it.
  if (decision.windowTarget) updateWindowBehavior(container, router, decision.windowTarget);
  return decision.location;
}

std::shared_ptr<routing::Router> appRouter(state::Ref ref) {
  // The strong reference is used only while building; every closure below keeps the weak one, so
  // none of them keeps the container alive.
  const std::shared_ptr<state::Container> container = ref.container();
  const std::weak_ptr<state::Container> weakContainer = container;
  auto router = std::make_shared<AppRouterState>();

  // Runs when the provider is disposed, and does nothing unless main mode's observers are
  // attached.
  ref.onDispose([weakContainer, router] {
    if (!router->mainModeListenersAttached) return;
    // The close stays intercepted: a close during the teardown still signs out first.
    if (auto living = weakContainer.lock()) {
      async::startDetached(
          living->read(windowControlProvider)->removeListener(living->read(minimizeObserverProvider)));
    }
    // Reset even when the container is already gone.
    router->mainModeListenersAttached = false;
  });

  // Each listener sees the change of one state; the redirect, run again by the toggle, reads
  // them all, so the order in which they fire does not matter. Both read the states on a later
  // turn: a listener is told while the state it watches is still being computed.
  const auto stateChanged = [weakContainer, router] {
    async::postToLoop([weakContainer, router] {
      // The lock happens on that later turn; a container gone by then ends the task.
      auto living = weakContainer.lock();
      if (!living) return;
      updateWindowBehavior(*living, *router);
      // Toggled after the window update, so the redirect that follows reads the same states.
      router->toggleRefresh();
    });
  };
  // Not deferred: it reads no other state. It uses only `next`, and the redirect it triggers
  // updates the window through the decision's target.
  ref.listen(aISelectedPatientIdProvider,
             [router](const std::optional<std::string>& previous, const std::optional<std::string>& next) {
               console::printLine("Router detected ai selected patient ID change from: " + previous.value_or("null") +
                                  " to " + next.value_or("null"));
               router->rememberedAiPatientId = next;
               router->toggleRefresh();
             });
  ref.listen(authStateProvider, [stateChanged](const auto&, const state::AsyncValue<std::optional<backend::User>>& next) {
    // The user id, never the e-mail address: console lines carry no personal data.
    const std::string user = next.value() && *next.value() ? (*next.value())->uid : "null";
    console::printLine("Router detected auth state change: " + user);
    stateChanged();
  });
  ref.listen(onBoardingCompletedProvider, [stateChanged](const bool&, const bool& next) {
    console::printLine("Router detected onboarding completion change: " + flagText(next));
    stateChanged();
  });
  ref.listen(userInfoProvider, [stateChanged](const auto&, const state::AsyncValue<UserModel>& next) {
    console::printLine("Router detected user info change: " +
                       (next.value() ? flagText(next.value()->isApproved()) : std::string("null")));
    stateChanged();
  });
  ref.listen(isOfflineProvider, [stateChanged](const bool&, const bool& next) {
    console::printLine("Router detected connectivity change: " + flagText(next));
    stateChanged();
  });

  // Matches the window to the state at build time, before the router exists.
  updateWindowBehavior(*container, *router);
  console::printLine("Building the application router");

  routing::RouterConfig config;
  config.routes = appRoutes(weakContainer);
  // A start at "/0"; the first redirect run moves to a gate when one applies.
  config.initialLocation = kNoPatientPath;
  config.redirect = [weakContainer, router](const routing::NavigationState& navigation) -> std::optional<std::string> {
    auto living = weakContainer.lock();
    // After teardown no redirect is made.
    if (!living) return std::nullopt;
    return redirect(*living, *router, navigation);
  };
  // Connects the toggles to new runs of the redirect.
  config.refreshSource = router->refreshSource();
  config.observers = {std::make_shared<error_reporting::NavigationRecorder>()};
  config.navigatorKey = &rootNavigatorKey();
  auto appRouter = std::make_shared<routing::Router>(std::move(config));
  followShownPath(ref, *appRouter);
  return appRouter;
}

}  // namespace zovra::app
