/*
 * Tests the engine handle plugin. Once the plugin is registered, each running fixture engine gets
 * its own handle, and handleOf and engineFor map between engine and handle until the engine ends.
 * The desktop bridge refuses to bind on an engine that has no handle.
 */
#include <gtest/gtest.h>

#include "async/blocking_wait.h"
#include "engine/ui_engine.h"
#include "plugins/desktop_bridge/desktop_bridge_plugin.h"
#include "plugins/desktop_bridge/desktop_bridge_registration.h"
#include "plugins/engine_handle/engine_handle_plugin.h"
#include "plugins/engine_handle/engine_handle_registration.h"
#include "support/fixture_engine.h"

namespace zovra::engine_handle {
namespace {

std::shared_ptr<ui::UiEngine> runningEngine() {
  return test_support::startFixtureEngine(FIXTURE_APP_MODULE);
}

EngineHandle handleGivenTo(ui::UiEngine& engine) {
  registerEngineHandlePlugin(*engine.pluginRegistrar(EngineHandlePlugin::kPluginName));
  // Registers the plugin, then blocks until it reports the engine's handle.
  return async::blockingWait(engine.plugin<EngineHandlePlugin>()->engineHandle());
}

TEST(EngineHandle, NamesItsOwnEngineUntilThatEngineEnds) {
  auto first = runningEngine();
  auto second = runningEngine();
  const EngineHandle firstHandle = handleGivenTo(*first);
  const EngineHandle secondHandle = handleGivenTo(*second);

  EXPECT_NE(firstHandle, secondHandle);
  EXPECT_EQ(handleOf(*first), firstHandle);
  EXPECT_EQ(engineFor(firstHandle), first.get());
  EXPECT_EQ(engineFor(secondHandle), second.get());

  // After the first engine is released, its handle names nothing, while the second engine's handle
  // still works.
  first.reset();
  EXPECT_EQ(engineFor(firstHandle), nullptr);
  EXPECT_EQ(engineFor(secondHandle), second.get());
}

TEST(EngineHandle, TheDesktopBridgeBindsOnlyOnAnEngineWithAHandle) {
  auto without = runningEngine();
  testing::internal::CaptureStdout();
  // Without a handle, registration prints a notice to standard output and leaves no binding, so
  // the lookup throws.
  desktop_bridge::registerDesktopBridgePlugin(
      *without->pluginRegistrar(desktop_bridge::DesktopBridgePlugin::kPluginName));
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "DesktopBridgePlugin: the engine has no handle; register EngineHandlePlugin before it. "
            "Hot keys and the clipboard are unavailable.\n");
  EXPECT_THROW(without->plugin<desktop_bridge::DesktopBridgePlugin>(), ui::ChannelError);

  auto with = runningEngine();
  // The handle plugin is registered first, as the notice asks.
  handleGivenTo(*with);
  desktop_bridge::registerDesktopBridgePlugin(*with->pluginRegistrar(desktop_bridge::DesktopBridgePlugin::kPluginName));
  EXPECT_NE(with->plugin<desktop_bridge::DesktopBridgePlugin>(), nullptr);
}

}  // namespace
}  // namespace zovra::engine_handle
