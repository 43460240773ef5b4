/*
 * Declares the hook that registers the microphone plugin with a PluginRegistrar.
 */
#pragma once

namespace zovra::ui {
class PluginRegistrar;
}

namespace zovra::plugins {

void registerAudioCapturePlugin(ui::PluginRegistrar& registrar);

}  // namespace zovra::plugins
