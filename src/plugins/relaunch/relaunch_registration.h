/*
 * Declares how the relaunch plugin is bound into a registrar.
 */
#pragma once

namespace zovra::ui {
class PluginRegistrar;
}

namespace zovra::plugins {

void registerRelaunchPlugin(ui::PluginRegistrar& registrar);

}  // namespace zovra::plugins
