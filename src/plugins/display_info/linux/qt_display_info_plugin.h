#pragma once

#include "plugins/display_info/display_info_plugin.h"

namespace zovra::plugins {

// Display information from Qt's view of the X server: the screens with their work areas
// (_NET_WORKAREA) and the pointer, which Qt asks the server for at each call.
class QtDisplayInfoPlugin final : public DisplayInfoPlugin {
 public:
  QCoro::Task<Display> primaryDisplay() override;
  QCoro::Task<std::optional<Display>> displayContaining(QPointF point) override;
  QCoro::Task<QPointF> cursorScreenPoint() override;
};

}  // namespace zovra::plugins
