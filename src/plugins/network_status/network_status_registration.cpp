#include "plugins/network_status/network_status_registration.h"

#include "engine/plugin_library.h"
#include "engine/plugin_registrar.h"
#include "plugins/network_status/network_status_plugin.h"

namespace zovra::plugins {

// The implementation brings Qt Network and its information backends: they load with the
// first connectivity check.
void registerNetworkStatusPlugin(ui::PluginRegistrar& registrar) {
  registrar.bindOnFirstUse<NetworkStatusPlugin>(ui::implementationFromLibrary<NetworkStatusPlugin>("network_status"));
}

}  // namespace zovra::plugins
