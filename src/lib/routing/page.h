#pragma once

#include <functional>
#include <optional>
#include <string>

#include "async/stream.h"
#include "routing/navigation_state.h"
#include "routing/route.h"

namespace zovra::routing {

// What the router shows. A page is identified by the pattern of its route: navigating to
// another location of the same route updates the page's state instead of creating a page.
// An error page (no route) carries the reason the navigation failed.
class Page {
 public:
  Page(const Route* route, NavigationState state, std::optional<std::string> error = std::nullopt);

  const Route* route() const { return _route; }
  const NavigationState& state() const { return _state; }
  const std::optional<std::string>& error() const { return _error; }

  // The states given to the page after its creation, on later turns of the loop.
  async::Stream<NavigationState> updates() const { return _updates.stream(); }

  void update(NavigationState state);

 private:
  const Route* _route;
  NavigationState _state;
  std::optional<std::string> _error;
  async::StreamController<NavigationState> _updates;
};

}  // namespace zovra::routing
