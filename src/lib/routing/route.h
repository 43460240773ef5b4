#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QWidget>

#include "routing/navigation_state.h"

namespace zovra::routing {

class Page;

// Gives the path to go to instead, or nothing to let the navigation through.
using Redirect = std::function<std::optional<std::string>(const NavigationState&)>;

// Builds the widget of a page; the page tells it when its parameters change in place.
using PageBuilder = std::function<std::unique_ptr<QWidget>(const std::shared_ptr<Page>&)>;

struct Route {
  std::string pattern;
  PageBuilder builder;
  Redirect redirect;  // of this route only, run after the router's own redirect let it through
};

}  // namespace zovra::routing
