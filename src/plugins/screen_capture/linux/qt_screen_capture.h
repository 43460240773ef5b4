#pragma once

#include "plugins/screen_capture/screen_capture_plugin.h"

namespace zovra::plugins {

// Reads the screens through the windowing system's root window (Qt's screen grab).
class QtScreenCapture final : public ScreenCapturePlugin {
 public:
  QCoro::Task<std::optional<QByteArray>> captureScreen() override;
};

}  // namespace zovra::plugins
