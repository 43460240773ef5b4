/*
 * Declares how the link opener is bound into a registrar.
 */
#pragma once

namespace zovra::ui {
class PluginRegistrar;
}

namespace zovra::plugins {

void registerLinkOpenerPlugin(ui::PluginRegistrar& registrar);

}  // namespace zovra::plugins
