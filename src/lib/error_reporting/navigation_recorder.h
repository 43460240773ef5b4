#pragma once

#include "routing/navigator_observer.h"

namespace zovra::error_reporting {

// The router's observer that leaves a breadcrumb for every change of screen or dialog, naming
// the route patterns and dialog names involved (never a location, which can hold an id).
class NavigationRecorder : public routing::NavigatorObserver {
 public:
  void didPush(const routing::RouteInfo& route, const routing::RouteInfo* previous) override;
  void didPop(const routing::RouteInfo& route, const routing::RouteInfo* previous) override;
  void didRemove(const routing::RouteInfo& route, const routing::RouteInfo* previous) override;
  void didReplace(const routing::RouteInfo& newRoute, const routing::RouteInfo& oldRoute) override;
};

}  // namespace zovra::error_reporting
