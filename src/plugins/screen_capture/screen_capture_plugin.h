#pragma once

#include <optional>

#include <QByteArray>
#include <QCoro/QCoroTask>

#include "plugins/screen_capture/screen_capture_error.h"

namespace zovra::plugins {

// A picture of the whole desktop. Called on the loop; completes on a later turn.
class ScreenCapturePlugin {
 public:
  static constexpr const char* kPluginName = "ScreenCapturePlugin";
  static constexpr const char* kImageMimeType = "image/jpeg";

  virtual ~ScreenCapturePlugin() = default;

  // Every screen as one JPEG image in desktop layout; no value when there is no screen.
  // Throws ScreenCaptureError when the screen cannot be read or the picture not encoded.
  virtual QCoro::Task<std::optional<QByteArray>> captureScreen() = 0;
};

}  // namespace zovra::plugins
