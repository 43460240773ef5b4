/*
 * Computes whether the application is in main mode from the offline, sign-in, user-record and
 * onboarding providers together with the path the router shows. followShownPath keeps that path
 * current by following the router's page changes and then the updates of each shown page, and it
 * cancels both when the computation of its ref is disposed.
 */
#include "app/main_mode.h"

#include <memory>

#include "app/providers/account_settings_providers.h"
#include "app/providers/auth_state_provider.h"
#include "app/providers/user_info_provider.h"
#include "app/services/connectivity_provider.h"
#include "async/subscription.h"

namespace zovra::app {

AppGateState gateStateOf(bool offline, const state::AsyncValue<std::optional<backend::User>>& authState,
                         const state::AsyncValue<UserModel>& userInfo, bool onboarded) {
  AppGateState gate;
  gate.offline = offline;
  // Only a loaded value holding a user counts as signed in; an error or a pending load counts as
  // signed out.
  gate.signedIn = authState.when([](const std::optional<backend::User>& user) { return user.has_value(); },
                                 [](std::exception_ptr) { return false; }, [] { return false; });
  // While the record is read again the previous one stands: a re-read does not count as "not
  // approved", a failed read does.
  gate.approved = !userInfo.hasError() && userInfo.value() && userInfo.value()->isApproved();
  gate.onboarded = onboarded;
  return gate;
}

const state::NotifierProvider<ShownPath> shownPathProvider("shownPathProvider", state::Lifetime::keepAlive);

void followShownPath(const state::Ref& ref, routing::Router& router) {
  struct Following {
    async::Subscription pages;
    async::Subscription updates;
  };
  auto following = std::make_shared<Following>();
  auto path = ref.notifier(shownPathProvider);
  // The router's callback holds the holder only weakly, so a callback stored inside the holder's
  // own subscription does not keep it alive; the onDispose capture owns it.
  const std::weak_ptr<Following> weak = following;
  following->pages = router.pageChanges().subscribe([path, weak](const std::shared_ptr<routing::Page>& page) {
    // A new page sets the path from its own state first, then the path follows each update of that
    // page.
    path->set(page->state().path);
    auto living = weak.lock();
    if (!living) return;
    living->updates = page->updates().subscribe(
        [path](const routing::NavigationState& navigation) { path->set(navigation.path); });
  });
  ref.onDispose([following] {
    following->pages.cancel();
    following->updates.cancel();
  });
}

// Recomputed when any watched provider changes, and dropped when nothing listens to it.
const state::Provider<bool> mainModeProvider("mainModeProvider", state::Lifetime::autoDispose, [](state::Ref ref) {
  const AppGateState gate = gateStateOf(ref.watch(isOfflineProvider), ref.watch(authStateProvider),
                                        ref.watch(userInfoProvider), ref.watch(onBoardingCompletedProvider));
  return isMainMode(gate, ref.watch(shownPathProvider));
});

}  // namespace zovra::app
