#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "async/stream.h"
#include "async/subscription.h"
#include "routing/navigator.h"
#include "routing/navigator_key.h"
#include "routing/page.h"
#include "routing/route.h"
#include "routing/route_pattern.h"

namespace zovra::routing {

// Subscribes the router to a signal; each signal makes the router run its redirect again
// for the current location.
using RefreshSource = std::function<async::Subscription(std::function<void()> onSignal)>;

struct RouterConfig {
  std::vector<Route> routes;  // matched in this order
  std::string initialLocation = "/";
  Redirect redirect;  // run before every navigation and on each path it returns
  RefreshSource refreshSource;
  int redirectLimit = 5;
  std::vector<std::shared_ptr<NavigatorObserver>> observers;
  NavigatorKey* navigatorKey = nullptr;
};

// A URL router: locations are matched against the route table after the redirects have
// had their say; the result is the page the navigator shows.
class Router {
 public:
  explicit Router(RouterConfig config);
  ~Router();
  Router(const Router&) = delete;
  Router& operator=(const Router&) = delete;

  // Navigates to the first location; later calls do nothing.
  void start();
  void go(std::string location);
  // Runs the redirect again for the current location, on a later turn of the loop.
  void refresh();

  const std::shared_ptr<Page>& page() const { return _page; }
  const std::shared_ptr<Navigator>& navigator() const { return _navigator; }
  // The location now shown (for an error page, the location that failed).
  std::string location() const;

  // Tells, on later turns, that another page is shown.
  async::Stream<std::shared_ptr<Page>> pageChanges() const { return _pageChanges.stream(); }

 private:
  struct Resolution {
    NavigationState state;
    const Route* route = nullptr;
    std::optional<std::string> error;
  };

  Resolution resolve(std::string location) const;
  NavigationState stateFor(const std::string& location, const Route** route) const;
  void show(Resolution resolution);

  RouterConfig _config;
  std::vector<RoutePattern> _patterns;
  std::shared_ptr<Navigator> _navigator;
  std::shared_ptr<Page> _page;
  async::StreamController<std::shared_ptr<Page>> _pageChanges;
  async::Subscription _refreshSubscription;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
  bool _started = false;
  bool _navigating = false;
};

}  // namespace zovra::routing
