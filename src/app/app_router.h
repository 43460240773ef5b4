#pragma once

#include <memory>
#include <optional>
#include <string>

#include "async/stream.h"
#include "routing/navigation_state.h"
#include "routing/router.h"
#include "state/container.h"
#include "state/ref.h"

namespace zovra::app {

// The gate screens' paths.
inline constexpr const char* kNoInternetPath = "/no-internet";
inline constexpr const char* kLoginPath = "/login";
inline constexpr const char* kPendingApprovalPath = "/pending-approval";
inline constexpr const char* kOnboardingPath = "/onboarding";
inline constexpr const char* kNoPatientPath = "/0";
inline constexpr const char* kStartAiPath = "/startAi";

bool isGatePath(const std::string& path);

// What the redirect and the window behaviour read of the application's state at one run.
struct AppGateState {
  bool offline = false;
  bool signedIn = false;
  bool approved = false;
  bool onboarded = false;

  bool operator==(const AppGateState&) const = default;
};

// The state as the providers of the container hold it now: no user while the authentication
// state is loading or failed, not approved while the user record has no value yet, failed or
// says false.
AppGateState readGateState(state::Container& container);

// Online, signed in, approved, onboarded, and not bound for a gate screen: the window stays on
// top, its close signs out and it shrinks to the strip when it loses the focus.
bool isMainMode(const AppGateState& state, const std::optional<std::string>& targetLocation);

// The outcome of one run of the redirect for the path `path`: where to go instead (none: the
// navigation goes through), and whether the window behaviour is to be re-evaluated, with which
// target. The four returns from a gate that no longer applies re-evaluate nothing themselves.
struct RedirectDecision {
  std::optional<std::string> location;
  std::optional<std::string> windowTarget;

  bool operator==(const RedirectDecision&) const = default;
};

RedirectDecision decideRedirect(const AppGateState& state, const std::optional<std::string>& aiPatientId,
                                const std::string& path);

// What the router keeps while it lives: the refresh signal its listeners toggle, the AI
// patient id its listener last saw, and whether the main-mode window listeners are attached.
class AppRouterState {
 public:
  // Every toggle makes the router run its redirect again for the current location.
  void toggleRefresh();
  routing::RefreshSource refreshSource() const;

  std::optional<std::string> rememberedAiPatientId;
  bool mainModeListenersAttached = false;

 private:
  bool _refresh = false;
  async::StreamController<bool> _refreshes;
};

// Switches the window into or out of main mode after the current state; `targetLocation` is
// where a navigation is bound, none when a watched state changed. Every window call is started
// without waiting, in program order.
void updateWindowBehavior(state::Container& container, AppRouterState& router,
                          const std::optional<std::string>& targetLocation = std::nullopt);

// The global redirect: reads the state, re-evaluates the window behaviour where the rule says
// so and gives the path to go to instead.
std::optional<std::string> redirect(state::Container& container, AppRouterState& router,
                                    const routing::NavigationState& navigation);

// Builds the application's router for the root container of `ref`: listens to the five
// states that decide the screen, switches the window behaviour once, and starts at "/0". The
// root state container overrides appRouterProvider with it.
std::shared_ptr<routing::Router> appRouter(state::Ref ref);

}  // namespace zovra::app
