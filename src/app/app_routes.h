#pragma once

#include <memory>
#include <vector>

#include "routing/route.h"
#include "state/container.h"

namespace zovra::app {

// Below this width (logical pixels) the main routes show the compact strip (MiniApp) in place
// of the large frame.
inline constexpr int kCompactWidthBelow = 600;

// The application's routes, each building its screen in `container` (the root state
// container), in the order they are matched.
std::vector<routing::Route> appRoutes(std::weak_ptr<state::Container> container);

}  // namespace zovra::app
