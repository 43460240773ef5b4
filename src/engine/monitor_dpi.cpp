/*
 * Turns a screen's device pixel ratio into a DPI, 96 per unit of ratio.
 */
#include "engine/monitor_dpi.h"

#include <cmath>

#include <QScreen>

namespace zovra::ui {

int monitorDpi(const QScreen* screen) {
  if (!screen) return 96;
  // A ratio of 1.25 gives lround(120.0) = 120.
  return static_cast<int>(std::lround(96.0 * screen->devicePixelRatio()));
}

}  // namespace zovra::ui
