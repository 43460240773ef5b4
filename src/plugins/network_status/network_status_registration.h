/*
 * Declares how the network status plugin is bound into a registrar.
 */
#pragma once

namespace zovra::ui {
class PluginRegistrar;
}

namespace zovra::plugins {

void registerNetworkStatusPlugin(ui::PluginRegistrar& registrar);

}  // namespace zovra::plugins
