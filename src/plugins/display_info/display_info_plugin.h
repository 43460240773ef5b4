#pragma once

#include <optional>

#include <QPointF>
#include <QCoro/QCoroTask>

#include "plugins/display_info/display.h"

namespace zovra::plugins {

// The displays and the mouse cursor, in logical pixels. Every call completes on a later turn
// of the loop with the value current at that moment.
class DisplayInfoPlugin {
 public:
  static constexpr const char* kPluginName = "DisplayInfoPlugin";

  virtual ~DisplayInfoPlugin() = default;

  virtual QCoro::Task<Display> primaryDisplay() = 0;
  // The display whose area holds the point; none when the point is on no display.
  virtual QCoro::Task<std::optional<Display>> displayContaining(QPointF point) = 0;
  virtual QCoro::Task<QPointF> cursorScreenPoint() = 0;
};

}  // namespace zovra::plugins
