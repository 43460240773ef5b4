#pragma once

#include <cstdint>
#include <string>

namespace zovra::routing {

// One entry of the navigator's stack: the page at its bottom, or a dialog above it.
struct RouteInfo {
  std::uint64_t id = 0;
  std::string name;  // the page's route pattern, or the dialog's name
  std::string location;
  bool dialog = false;
};

// Told of every change of the navigator's stack, for example to record breadcrumbs.
class NavigatorObserver {
 public:
  virtual ~NavigatorObserver() = default;
  virtual void didPush(const RouteInfo& /*route*/, const RouteInfo* /*previous*/) {}
  virtual void didPop(const RouteInfo& /*route*/, const RouteInfo* /*previous*/) {}
  virtual void didRemove(const RouteInfo& /*route*/, const RouteInfo* /*previous*/) {}
  virtual void didReplace(const RouteInfo& /*newRoute*/, const RouteInfo& /*oldRoute*/) {}
};

}  // namespace zovra::routing
