#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "backend/plugins/backend_auth.h"
#include "backend/plugins/backend_core.h"
#include "backend/plugins/backend_firestore.h"
#include "backend/plugins/backend_storage.h"
#include "engine/ui_engine.h"
#include "host/linux/engine_window.h"
#include "keyboard_input/keyboard_input.h"
#include "plugins/audio_capture/audio_capture_plugin.h"
#include "plugins/audio_playback/audio_playback_plugin.h"
#include "plugins/desktop_bridge/desktop_bridge_plugin.h"
#include "plugins/display_info/display_info_plugin.h"
#include "plugins/engine_handle/engine_handle_plugin.h"
#include "plugins/link_opener/link_opener_plugin.h"
#include "plugins/network_status/network_status_plugin.h"
#include "plugins/relaunch/relaunch_plugin.h"
#include "plugins/screen_capture/screen_capture_plugin.h"
#include "plugins/update_check/update_check_plugin.h"
#include "plugins/window_control/window_control_plugin.h"

// What the application finds on the engine once the host window has registered the plugins.
namespace zovra::host {
namespace {

// One interface the application resolves, with the plugin name it resolves it under.
struct Interface {
  std::string pluginName;
  std::function<void(const ui::UiEngine&)> resolve;  // throws ChannelError when nothing is bound
};

template <typename T>
Interface interface() {
  return {T::kPluginName, [](const ui::UiEngine& engine) { static_cast<void>(engine.plugin<T>()); }};
}

struct Registration {
  std::string name;
  std::vector<Interface> interfaces;  // none: the registrar is obtained and nothing is bound on it
};

// The fixed order; crash reporting and app attestation get a registrar and bind nothing (the
// error reporter lives in the application module; the backend kit has no attestation service).
const std::vector<Registration> kHostOrder = {
    {"AudioPlaybackPlugin", {interface<plugins::AudioPlaybackPlugin>()}},
    {"UpdateCheckPlugin", {interface<plugins::UpdateCheckPlugin>()}},
    {"BackendFirestorePlugin", {interface<backend::BackendFirestore>()}},
    {"NetworkStatusPlugin", {interface<plugins::NetworkStatusPlugin>()}},
    {"ScreenCapturePlugin", {interface<plugins::ScreenCapturePlugin>()}},
    {"BackendAppCheckPlugin", {}},
    {"BackendAuthPlugin", {interface<backend::BackendAuth>()}},
    {"BackendCorePlugin", {interface<backend::BackendCore>()}},
    {"BackendStoragePlugin", {interface<backend::BackendStorage>()}},
    {"EngineHandlePlugin", {interface<engine_handle::EngineHandlePlugin>()}},
    {"AudioCapturePlugin", {interface<plugins::AudioCapturePlugin>()}},
    {"RelaunchPlugin", {interface<plugins::RelaunchPlugin>()}},
    {"DisplayInfoPlugin", {interface<plugins::DisplayInfoPlugin>()}},
    {"CrashReporterPlugin", {}},
    {"DesktopBridgePlugin",
     {interface<desktop_bridge::DesktopBridgePlugin>(), interface<keyboard_input::KeyboardInput>()}},
    {"LinkOpenerPlugin", {interface<plugins::LinkOpenerPlugin>()}},
    {"WindowControlPlugin", {interface<plugins::WindowControlPlugin>()}},
};

class NativePlugins : public testing::Test {
 protected:
  void SetUp() override {
    ui::EngineProject project;
    project.appLibraryPath = FIXTURE_APP_MODULE;
    project.entryArguments = {"--no-root-view"};
    _window = std::make_unique<EngineWindow>(project);
    ASSERT_TRUE(_window->createTopLevel("zovra", QPoint(10, 10), QSize(640, 480)));
  }

  ui::UiEngine& engine() const { return *_window->viewController()->engine(); }

 private:
  std::unique_ptr<EngineWindow> _window;
};

TEST_F(NativePlugins, AllSeventeenAreRegisteredInTheFixedOrder) {
  std::vector<std::string> names;
  for (const auto& registration : kHostOrder) names.push_back(registration.name);
  EXPECT_EQ(engine().pluginNames(), names);
}

TEST_F(NativePlugins, EachNameHandsOutItsInterfacesOrIsARegistrarWithNothingBound) {
  for (const auto& registration : kHostOrder) {
    SCOPED_TRACE(registration.name);
    ui::PluginRegistrar* registrar = engine().pluginRegistrar(registration.name);
    ASSERT_NE(registrar, nullptr);
    EXPECT_EQ(registrar->hasBindings(), !registration.interfaces.empty());
    for (const auto& interface : registration.interfaces) {
      EXPECT_EQ(interface.pluginName, registration.name);
      EXPECT_NO_THROW(interface.resolve(engine()));
    }
  }
}

}  // namespace
}  // namespace zovra::host
