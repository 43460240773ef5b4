/*
 * Takes a desktop picture through the engine's screen-capture plugin, with the notifier's value
 * true while the capture runs.
 */
#include "app/services/screenshot_controller.h"

#include <exception>

#include "app/services/ui_engine_provider.h"
#include "async/detached.h"
#include "async/scheduler.h"
#include "console/console.h"

namespace zovra::app {

bool ScreenshotController::build() {
  // The plugin is fetched only when none is held yet. Each build sets the value to false.
  if (!_capture) _capture = ref().read(uiEngineProvider)->plugin<plugins::ScreenCapturePlugin>();
  return false;
}

QCoro::Task<std::optional<QByteArray>> ScreenshotController::takeScreenshot() {
  const auto self = keepAlive();
  setState(true);
  co_await async::scheduler().delay(kSettleDelay);
  std::optional<QByteArray> picture;
  try {
    picture = co_await _capture->captureScreen();
  } catch (...) {
    console::printLine("Error taking screenshot: " + async::errorText(std::current_exception()));
  }
  setState(false);
  co_return picture;
}

const state::NotifierProvider<ScreenshotController> screenshotControllerProvider("screenshotControllerProvider",
                                                                                 state::Lifetime::keepAlive);

}  // namespace zovra::app
