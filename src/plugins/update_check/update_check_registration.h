/*
 * Declares the update check registration hook with PluginRegistrar only forward-declared.
 */
#pragma once

namespace zovra::ui {
class PluginRegistrar;
}

namespace zovra::plugins {

void registerUpdateCheckPlugin(ui::PluginRegistrar& registrar);

}  // namespace zovra::plugins
