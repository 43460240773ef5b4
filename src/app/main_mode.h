#pragma once

#include <optional>
#include <string>

#include "app/app_router.h"
#include "app/models/user.h"
#include "backend/auth/user.h"
#include "routing/router.h"
#include "state/async_value.h"
#include "state/notifier.h"
#include "state/provider.h"
#include "state/ref.h"

namespace zovra::app {

// The gate state from the values of the four providers that make it.
AppGateState gateStateOf(bool offline, const state::AsyncValue<std::optional<backend::User>>& authState,
                         const state::AsyncValue<UserModel>& userInfo, bool onboarded);

// The path of the location the router shows; "/0" until it shows its first page.
class ShownPath final : public state::Notifier<std::string> {
 public:
  std::string build() override { return kNoPatientPath; }
  void set(std::string path) { setState(std::move(path)); }
};

extern const state::NotifierProvider<ShownPath> shownPathProvider;

// Keeps shownPathProvider on the router's location for as long as the computation of `ref` lasts.
void followShownPath(const state::Ref& ref, routing::Router& router);

// Whether the application is in main mode now: online, signed in, approved, onboarded and not
// on a gate screen. Outside it the global hot keys that start or insert anything stay idle.
extern const state::Provider<bool> mainModeProvider;

}  // namespace zovra::app
