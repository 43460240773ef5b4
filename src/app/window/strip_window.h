#pragma once

#include <optional>

#include <QPointF>
#include <QSizeF>
#include <QCoro/QCoroTask>

#include "state/container.h"

namespace zovra::app {

// The strip: the small frameless window that lists the AI tasks beside the record application.
inline constexpr double kStripWidth = 260;
inline constexpr double kStripBarHeight = 50;
inline constexpr double kStripTaskHeight = 35;
// A window wider than this is the large window; this wide or narrower, the strip.
inline constexpr double kStripWidthLimit = 261;
// A strip-wide window taller than this shows the patient picker.
inline constexpr double kPickerHeightLimit = 290;
// Until the user has moved it, the strip stands this far from the right and the bottom edge of
// the primary display's full area (not its work area).
inline constexpr double kStripRightMargin = 30;
inline constexpr double kStripBottomMargin = 75;

// 50 for the bar, 35 for each task row above it.
inline double stripHeight(std::size_t tasks) { return kStripBarHeight + kStripTaskHeight * static_cast<double>(tasks); }

// Makes the strip `height` tall, keeping its bottom edge where it is. Where that would take
// its top above the available area of the display it stands on (a panel, or a display above
// it), it grows downward from where its top is instead, 260 wide. Goes through the window's
// geometry queue as a strip height: a newer height asked for meanwhile replaces this one, and
// a window that has become the large one meanwhile is left alone.
QCoro::Task<void> tryResizeUpwards(state::Container& container, double height);

// The strip shrunk to its bar, 260 x 50, as picking a patient leaves it; a strip height too.
QCoro::Task<void> shrinkToBar(state::Container& container);

// From the strip back to the large window: at its last place (`largePositionProvider`) 800 x
// 600, or 800 x 600 centred on the display under the cursor; then the normal title bar with
// its buttons and the large window's minimum size. Each step waits for the one before.
QCoro::Task<void> restoreLargeWindowFromStrip(state::Container& container);

}  // namespace zovra::app
