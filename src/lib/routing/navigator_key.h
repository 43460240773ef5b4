#pragma once

#include <memory>

#include "routing/navigator.h"

namespace zovra::routing {

// A global handle to a navigator, for code that closes pages and dialogs without holding
// the router. Empty until a router attaches its navigator.
class NavigatorKey {
 public:
  std::shared_ptr<Navigator> currentNavigator() const { return _navigator.lock(); }
  void attach(std::weak_ptr<Navigator> navigator) { _navigator = std::move(navigator); }

 private:
  std::weak_ptr<Navigator> _navigator;
};

}  // namespace zovra::routing
