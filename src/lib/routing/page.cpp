/*
 * Holds a page's route, state and error; update replaces the state and also sends the new state to
 * subscribers of updates.
 */
#include "routing/page.h"

namespace zovra::routing {

Page::Page(const Route* route, NavigationState state, std::optional<std::string> error)
    : _route(route), _state(std::move(state)), _error(std::move(error)) {}

void Page::update(NavigationState state) {
  _state = std::move(state);
  _updates.add(_state);
}

}  // namespace zovra::routing
