/*
 * Declares the screen capture registration hook with PluginRegistrar only forward-declared.
 */
#pragma once

namespace zovra::ui {
class PluginRegistrar;
}

namespace zovra::plugins {

void registerScreenCapturePlugin(ui::PluginRegistrar& registrar);

}  // namespace zovra::plugins
