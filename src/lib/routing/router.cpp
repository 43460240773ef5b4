/*
 * Turns a location into a page. resolve runs the config's redirect and then the matched route's
 * own redirect, repeating until neither changes the location, while stateFor splits the location
 * into path, query and the first matching route's parameters. show then replaces the page, updates
 * it in place when the route is the same, or builds an error page, and reports new pages to the
 * navigator and on pageChanges. go runs this synchronously and defers nested calls to the loop;
 * refresh reruns it for the current location. A shared flag, cleared by the destructor, stops
 * deferred work from touching a destroyed router.
 */
#include "routing/router.h"

#include <algorithm>

#include <QUrlQuery>

#include "async/loop.h"
#include "console/console.h"

namespace zovra::routing {
namespace {

std::string joined(const std::vector<std::string>& locations) {
  std::string text;
  // For example, ["/a", "/b"] becomes "/a => /b".
  for (const auto& location : locations) text += (text.empty() ? "" : " => ") + location;
  return text;
}

Parameters queryOf(const std::string& location) {
  Parameters query;
  const auto mark = location.find('?');
  if (mark == std::string::npos) return query;
  const QUrlQuery parsed(QString::fromStdString(location.substr(mark + 1)));
  // A key given twice keeps its last value.
  for (const auto& [key, value] : parsed.queryItems(QUrl::FullyDecoded)) query[key.toStdString()] = value.toStdString();
  return query;
}

}  // namespace

Router::Router(RouterConfig config) : _config(std::move(config)) {
  // _patterns holds one entry per route, in the same order, so an index into it is also an index
  // into _config.routes.
  for (const auto& route : _config.routes) _patterns.emplace_back(route.pattern);
  _navigator = std::make_shared<Navigator>(_config.observers);
  if (_config.navigatorKey) _config.navigatorKey->attach(_navigator);
  if (_config.refreshSource) _refreshSubscription = _config.refreshSource([this] { refresh(); });
}

Router::~Router() {
  *_alive = false;
  _refreshSubscription.cancel();
}

void Router::start() {
  if (_started) return;
  _started = true;
  go(_config.initialLocation);
}

std::string Router::location() const { return _page ? _page->state().location : _config.initialLocation; }

void Router::go(std::string location) {
  if (_navigating) {
    // A navigation asked for while one is being decided follows it.
    async::postToLoop([this, alive = std::weak_ptr<bool>(_alive), location = std::move(location)] {
      // Both checks are needed: the destructor sets the flag to false before the shared bool
      // itself goes away.
      if (auto living = alive.lock(); living && *living) go(location);
    });
    return;
  }
  // A go before start also counts as starting, so a later start does nothing.
  _started = true;
  _navigating = true;
  try {
    show(resolve(std::move(location)));
  } catch (...) {
    _navigating = false;
    throw;
  }
  _navigating = false;
}

void Router::refresh() {
  // Never inside the caller's stack: the signal may come from within a state notification.
  async::postToLoop([this, alive = std::weak_ptr<bool>(_alive)] {
    if (auto living = alive.lock(); living && *living && _started) go(location());
  });
}

NavigationState Router::stateFor(const std::string& location, const Route** route) const {
  NavigationState state;
  state.location = location;
  // The path is everything before the first '?', or the whole location when there is none.
  state.path = location.substr(0, location.find('?'));
  state.query = queryOf(location);
  *route = nullptr;
  for (std::size_t i = 0; i < _patterns.size(); ++i) {
    // The first matching pattern wins, so route order decides between overlapping patterns.
    if (auto parameters = _patterns[i].match(state.path)) {
      state.pattern = _patterns[i].text();
      state.parameters = std::move(*parameters);
      *route = &_config.routes[i];
      break;
    }
  }
  return state;
}

Router::Resolution Router::resolve(std::string location) const {
  std::vector<std::string> visited{location};
  while (true) {
    Resolution resolution;
    resolution.state = stateFor(location, &resolution.route);
    std::optional<std::string> next;
    try {
      // The route's own redirect runs only when the global redirect lets the location through.
      if (_config.redirect) next = _config.redirect(resolution.state);
      if (!next && resolution.route && resolution.route->redirect) next = resolution.route->redirect(resolution.state);
    } catch (const std::exception& error) {
      resolution.error = "The redirect for " + location + " failed: " + error.what();
      return resolution;
    }
    // A redirect to the same location counts as letting it through.
    if (!next || *next == location) {
      if (!resolution.route) resolution.error = "No route matches the location " + location;
      return resolution;
    }
    // For example, "/a" to "/b" to "/a" makes visited [/a, /b, /a] and the error "Redirect loop:
    // /a => /b => /a".
    const bool looped = std::find(visited.begin(), visited.end(), *next) != visited.end();
    visited.push_back(*next);
    if (looped) {
      resolution.error = "Redirect loop: " + joined(visited);
      return resolution;
    }
    // With a limit of 5, five redirects pass; a sixth makes visited 7 long, and 7 - 1 = 6 > 5
    // gives the error.
    if (static_cast<int>(visited.size()) - 1 > _config.redirectLimit) {
      resolution.error =
          "Too many redirects (the limit is " + std::to_string(_config.redirectLimit) + "): " + joined(visited);
      return resolution;
    }
    location = *next;
  }
}

void Router::show(Resolution resolution) {
  if (resolution.error) {
    console::printLine("Routing error: " + *resolution.error);
    // The same error for the same state again keeps the current error page and publishes nothing.
    if (_page && _page->error() == resolution.error && _page->state() == resolution.state) return;
    _page = std::make_shared<Page>(nullptr, std::move(resolution.state), std::move(resolution.error));
    // Error pages have no route, so they are shown under an empty name.
    _navigator->showPage("", _page->state().location);
    _pageChanges.add(_page);
    return;
  }
  // Same route and no error: the Page object is kept and its state updated, so the widget built
  // for it stays.
  if (_page && !_page->error() && _page->route() == resolution.route) {
    if (_page->state() == resolution.state) return;
    _navigator->updatePage(resolution.state.location);
    _page->update(std::move(resolution.state));
    return;
  }
  _page = std::make_shared<Page>(resolution.route, std::move(resolution.state));
  _navigator->showPage(resolution.route->pattern, _page->state().location);
  _pageChanges.add(_page);
}

}  // namespace zovra::routing
