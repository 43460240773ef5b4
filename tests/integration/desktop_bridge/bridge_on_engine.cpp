/*
 * Starts the fixture engine, registers the engine-handle plugin and then the desktop bridge on
 * their registrars, and keeps both the bridge and the engine's keyboard-input plugin for the
 * tests.
 */
#include "bridge_on_engine.h"

#include <stdexcept>

#include "plugins/desktop_bridge/desktop_bridge_registration.h"
#include "plugins/engine_handle/engine_handle_plugin.h"
#include "plugins/engine_handle/engine_handle_registration.h"
#include "support/fixture_engine.h"

namespace zovra::desktop_bridge {

BridgeOnEngine::BridgeOnEngine() {
  _engine = test_support::startFixtureEngine(FIXTURE_APP_MODULE);
  engine_handle::registerEngineHandlePlugin(*_engine->pluginRegistrar(engine_handle::EngineHandlePlugin::kPluginName));
  registerDesktopBridgePlugin(*_engine->pluginRegistrar(DesktopBridgePlugin::kPluginName));
  _bridge = _engine->plugin<DesktopBridgePlugin>();
  _keyboard = _engine->plugin<keyboard_input::KeyboardInput>();
}

}  // namespace zovra::desktop_bridge
