/*
 * Keeps a stack whose index 0 is the page and whose higher entries are dialogs, each with an
 * increasing id and an optional close callback, and tells every observer of each push, replace,
 * pop and removal. Closing done by the navigator goes through closeTop(), which notifies before
 * running the callback. A dialog that closes by itself calls routeClosed(), which only erases and
 * notifies.
 */
#include "routing/navigator.h"

#include <algorithm>
#include <utility>

namespace zovra::routing {

Navigator::Navigator(std::vector<std::shared_ptr<NavigatorObserver>> observers) : _observers(std::move(observers)) {}

void Navigator::showPage(std::string name, std::string location) {
  while (canPop()) closeTop(true);
  RouteInfo page{_nextId++, std::move(name), std::move(location), false};
  if (_entries.empty()) {
    _entries.push_back({page, {}});
    for (const auto& observer : _observers) observer->didPush(page, nullptr);
    return;
  }
  const RouteInfo old = std::exchange(_entries.front().info, page);
  for (const auto& observer : _observers) observer->didReplace(page, old);
}

void Navigator::updatePage(std::string location) {
  if (!_entries.empty()) _entries.front().info.location = std::move(location);
}

std::uint64_t Navigator::pushDialog(std::string name, std::function<void()> close) {
  // A dialog takes the page's current location; with no page it gets an empty one.
  RouteInfo dialog{_nextId++, std::move(name), _entries.empty() ? std::string() : _entries.front().info.location, true};
  RouteInfo previous = _entries.empty() ? RouteInfo{} : _entries.back().info;
  const bool hadPrevious = !_entries.empty();
  _entries.push_back({dialog, std::move(close)});
  for (const auto& observer : _observers) observer->didPush(dialog, hadPrevious ? &previous : nullptr);
  return dialog.id;
}

void Navigator::routeClosed(std::uint64_t id) {
  // The search starts at index 1, so the page can never be removed this way; min keeps the start
  // valid on an empty stack.
  auto found = std::find_if(_entries.begin() + std::min<std::size_t>(1, _entries.size()), _entries.end(),
                            [id](const Entry& entry) { return entry.info.id == id; });
  if (found == _entries.end()) return;
  const RouteInfo closed = found->info;
  // Only the topmost dialog counts as popped; one closed from lower down is reported as a removal,
  // and in both cases the stack's top after the erase is passed as the route below.
  const bool wasTop = std::next(found) == _entries.end();
  _entries.erase(found);
  const RouteInfo* below = top();
  for (const auto& observer : _observers) {
    if (wasTop) {
      observer->didPop(closed, below);
    } else {
      observer->didRemove(closed, below);
    }
  }
}

void Navigator::pop() {
  if (canPop()) closeTop(false);
}

std::vector<RouteInfo> Navigator::popUntilFirst() {
  std::vector<RouteInfo> closed;
  while (canPop()) {
    closed.push_back(_entries.back().info);
    closeTop(false);
  }
  return closed;
}

std::vector<RouteInfo> Navigator::routes() const {
  std::vector<RouteInfo> routes;
  for (const auto& entry : _entries) routes.push_back(entry.info);
  return routes;
}

const RouteInfo* Navigator::top() const { return _entries.empty() ? nullptr : &_entries.back().info; }

void Navigator::closeTop(bool notifyAsRemoval) {
  Entry entry = std::move(_entries.back());
  _entries.pop_back();
  const RouteInfo* below = top();
  for (const auto& observer : _observers) {
    if (notifyAsRemoval) {
      observer->didRemove(entry.info, below);
    } else {
      observer->didPop(entry.info, below);
    }
  }
  // Leaves the stack first: a dialog that reports its own closing finds itself gone.
  if (entry.close) entry.close();
}

}  // namespace zovra::routing
