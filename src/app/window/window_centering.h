#pragma once

#include <QPointF>
#include <QSizeF>
#include <QCoro/QCoroTask>

#include "plugins/display_info/display.h"
#include "plugins/display_info/display_info_plugin.h"
#include "plugins/window_control/window_control_plugin.h"

namespace zovra::app {

// Where a window of `size` stands centred on `display`: in the middle of its work area (the
// area panels and docks leave free), or of the display's size at 0, 0 when it reports none.
QPointF centredPosition(const plugins::Display& display, QSizeF size);

// Where a window of `size` stands centred on the display under the mouse cursor (the primary
// display when the cursor is on none). The restores of the gate screens and of the strip set
// the large window's bounds there at once.
QCoro::Task<QPointF> centredPositionUnderCursor(std::shared_ptr<plugins::DisplayInfoPlugin> displays, QSizeF size);

// Centres the window, at its current size, on the display under the mouse cursor (the primary
// display when the cursor is on none), as start-up's window preparation does.
QCoro::Task<void> centerWindow(std::shared_ptr<plugins::WindowControlPlugin> window,
                               std::shared_ptr<plugins::DisplayInfoPlugin> displays);

}  // namespace zovra::app
