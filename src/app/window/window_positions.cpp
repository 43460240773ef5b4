/*
 * Defines the run-long providers for the strip's and the large window's last positions, both
 * starting empty.
 */
#include "app/window/window_positions.h"

namespace zovra::app {

const state::NotifierProvider<Position> positionProvider("positionProvider", state::Lifetime::keepAlive);
const state::NotifierProvider<LargePosition> largePositionProvider("largePositionProvider", state::Lifetime::keepAlive);

}  // namespace zovra::app
