#pragma once

#include <memory>
#include <string>

#include <QWidget>

#include "routing/overlay_layer.h"

namespace zovra::routing {

// Opens `content` as a dialog route: an overlay inside the window of `from`, on the layer of
// its nearest ancestor that has one (a RouterView's, whose navigator then holds the route),
// else on one installed over its window. Popping the navigator's routes closes it; closing it
// otherwise (an outside click, Escape, Overlay::close) takes it off the navigator's stack.
Overlay* showDialog(QWidget& from, std::unique_ptr<QWidget> content, std::string name, OverlayOptions options = {});

}  // namespace zovra::routing
