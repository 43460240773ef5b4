#pragma once

#include <memory>

#include <QSizeF>
#include <QCoro/QCoroTask>

#include "plugins/display_info/display_info_plugin.h"
#include "plugins/window_control/window_control_plugin.h"

namespace zovra::app {

inline constexpr QSizeF kLargeWindowSize{800, 600};
inline constexpr QSizeF kLargeWindowMinimumSize{700, 500};

// Brings back the large window from the strip-sized one, as the gate screens' compact layouts
// do: `size` (800 x 600; the update-required screen passes 700 x 500) centred on the display
// under the cursor, the normal title bar with its buttons, then minimum size 700 x 500; each
// step awaited. The remembered place of the large window is not used.
QCoro::Task<void> restoreLargeWindow(std::shared_ptr<plugins::WindowControlPlugin> window,
                                     std::shared_ptr<plugins::DisplayInfoPlugin> displays,
                                     QSizeF size = kLargeWindowSize);

}  // namespace zovra::app
