/*
 * Binds one shared QtScreenCapture, created at registration, to the ScreenCapturePlugin interface
 * in the given registrar.
 */
#include <memory>

#include "engine/plugin_registrar.h"
#include "plugins/screen_capture/linux/qt_screen_capture.h"
#include "plugins/screen_capture/screen_capture_registration.h"

namespace zovra::plugins {

void registerScreenCapturePlugin(ui::PluginRegistrar& registrar) {
  registrar.bind<ScreenCapturePlugin>(std::make_shared<QtScreenCapture>());
}

}  // namespace zovra::plugins
