#include "bridge_on_engine.h"

#include <stdexcept>

#include "plugins/engine_handle/engine_handle_plugin.h"

namespace zovra::desktop_bridge {

BridgeOnEngine::BridgeOnEngine() {
  ui::EngineProject project;
  project.appLibraryPath = FIXTURE_APP_MODULE;
  project.entryArguments = {"--no-root-view"};
  _engine = ui::UiEngine::create(project);
  if (!_engine) throw std::runtime_error("the fixture application module did not load");
  _engine->run();
  engine_handle::registerEngineHandlePlugin(*_engine->pluginRegistrar(engine_handle::EngineHandlePlugin::kPluginName));
  registerDesktopBridgePlugin(*_engine->pluginRegistrar(DesktopBridgePlugin::kPluginName));
  _bridge = _engine->plugin<DesktopBridgePlugin>();
}

}  // namespace zovra::desktop_bridge
