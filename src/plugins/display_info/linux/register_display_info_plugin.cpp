/*
 * Binds the Qt-based display information as this platform's DisplayInfoPlugin, one shared instance
 * per registration.
 */
#include <memory>

#include "engine/plugin_registrar.h"
#include "plugins/display_info/display_info_registration.h"
#include "plugins/display_info/linux/qt_display_info_plugin.h"

namespace zovra::plugins {

void registerDisplayInfoPlugin(ui::PluginRegistrar& registrar) {
  registrar.bind<DisplayInfoPlugin>(std::make_shared<QtDisplayInfoPlugin>());
}

}  // namespace zovra::plugins
