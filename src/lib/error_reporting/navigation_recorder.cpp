/*
 * Turns each navigator callback into a breadcrumb whose data names the callback and, where given,
 * the route left ("from") and the route reached ("to"). Breadcrumbs go through the process-wide
 * addBreadcrumb, so they reach the current reporter, if any.
 */
#include "error_reporting/navigation_recorder.h"

#include <string>

#include "error_reporting/error_reporter.h"

namespace zovra::error_reporting {
namespace {

// `from` is where the navigator was before, `to` where it is now.
void record(const char* state, const routing::RouteInfo* from, const routing::RouteInfo* to) {
  Breadcrumb breadcrumb;
  breadcrumb.type = "navigation";
  breadcrumb.category = "navigation";
  breadcrumb.data["state"] = state;
  // A null route, such as a missing previous route on the first push, simply leaves its key out.
  if (from) breadcrumb.data["from"] = from->name;
  if (to) breadcrumb.data["to"] = to->name;
  addBreadcrumb(std::move(breadcrumb));
}

}  // namespace

void NavigationRecorder::didPush(const routing::RouteInfo& route, const routing::RouteInfo* previous) {
  record("didPush", previous, &route);
}

void NavigationRecorder::didPop(const routing::RouteInfo& route, const routing::RouteInfo* previous) {
  // On a pop the popped route is the one left and `previous` is the one returned to, so the order
  // is the reverse of didPush.
  record("didPop", &route, previous);
}

void NavigationRecorder::didRemove(const routing::RouteInfo& route, const routing::RouteInfo* previous) {
  record("didRemove", &route, previous);
}

void NavigationRecorder::didReplace(const routing::RouteInfo& newRoute, const routing::RouteInfo& oldRoute) {
  record("didReplace", &oldRoute, &newRoute);
}

}  // namespace zovra::error_reporting
