/*
 * Forwards to the overlay layer found for `from`, passing the route name last.
 */
#include "routing/dialog_route.h"

namespace zovra::routing {

Overlay* showDialog(QWidget& from, std::unique_ptr<QWidget> content, std::string name, OverlayOptions options) {
  return OverlayLayer::of(from)->open(std::move(content), options, std::move(name));
}

}  // namespace zovra::routing
