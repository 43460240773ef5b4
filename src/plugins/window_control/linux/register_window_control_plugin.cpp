#include <memory>

#include "engine/plugin_registrar.h"
#include "plugins/window_control/linux/linux_window_control_plugin.h"
#include "plugins/window_control/window_control_registration.h"

namespace zovra::plugins {

void registerWindowControlPlugin(ui::PluginRegistrar& registrar) {
  auto plugin = std::make_shared<LinuxWindowControlPlugin>(registrar.engine());
  const std::weak_ptr<LinuxWindowControlPlugin> weak = plugin;
  // The registrar, and the delegate in it, end with the engine; the guard then tells a plugin
  // that the application may still hold that the engine, and so the window, is gone.
  const std::shared_ptr<void> engineGuard(nullptr, [weak](void*) {
    if (auto alive = weak.lock()) alive->forgetEngine();
  });
  registrar.addTopLevelEventDelegate([weak, engineGuard](QWidget& window, QEvent& event) {
    auto alive = weak.lock();
    return alive && alive->handleTopLevelEvent(window, event);
  });
  registrar.bind<WindowControlPlugin>(plugin);
}

}  // namespace zovra::plugins
