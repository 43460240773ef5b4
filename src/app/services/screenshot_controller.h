#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QCoro/QCoroTask>

#include "plugins/screen_capture/screen_capture_plugin.h"
#include "state/notifier.h"

namespace zovra::app {

// Takes pictures of the whole desktop. Its value is true while a picture is being taken, so
// that views can cover themselves meanwhile.
class ScreenshotController final : public state::Notifier<bool> {
 public:
  // Lets the view that watches the value hide itself before the desktop is captured.
  static constexpr std::chrono::milliseconds kSettleDelay{100};

  bool build() override;

  // The desktop as a JPEG image; none when there is no screen or the capture failed.
  QCoro::Task<std::optional<QByteArray>> takeScreenshot();

 private:
  std::shared_ptr<plugins::ScreenCapturePlugin> _capture;
};

extern const state::NotifierProvider<ScreenshotController> screenshotControllerProvider;

}  // namespace zovra::app
