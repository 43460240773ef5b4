#pragma once

namespace zovra::host {

// Whether Qt will get a display: the X server named by DISPLAY answers, or a platform
// without one (offscreen) was asked for. Qt aborts instead of reporting a missing display.
bool displayAvailable();

}  // namespace zovra::host
