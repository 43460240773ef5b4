#include <string>
#include <vector>

#include <QTest>
#include <gtest/gtest.h>

#include "backend/plugins/backend_core.h"
#include "engine/ui_engine.h"
#include "host/linux/engine_window.h"
#include "plugins/audio_capture/audio_capture_plugin.h"
#include "plugins/audio_playback/audio_playback_plugin.h"
#include "plugins/network_status/network_status_plugin.h"
#include "support/loaded_libraries.h"

// Registered in their place before the first frame, loaded when the application first uses
// them: the plugins whose libraries (audio, network, gRPC) the first window does not need.
// A binary of its own, so that no other test has loaded them before.
namespace zovra::host {
namespace {

using test_support::loadedOf;

TEST(FirstUseLoading, TheFirstWindowLoadsNoneOfThemAndTheFirstLookupLoadsItsOwn) {
  ui::EngineProject project;
  project.appLibraryPath = FIXTURE_APP_MODULE;
  project.entryArguments = {"first window"};
  EngineWindow window(project);
  ASSERT_TRUE(window.createTopLevel("zovra", QPoint(10, 10), QSize(640, 480)));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.topLevel(), 5000));
  ui::UiEngine& engine = *window.viewController()->engine();

  const std::vector<std::string> none;
  EXPECT_EQ(loadedOf({"libaudio_capture.so", "libaudio_playback.so", "libnetwork_status.so", "libbackend_plugins.so",
                      "libbackend_kit.so", "libQt6Multimedia", "libQt6Network", "libgrpc", "libprotobuf"}),
            none);

  engine.plugin<plugins::NetworkStatusPlugin>();
  EXPECT_EQ(loadedOf({"libnetwork_status.so", "libQt6Network", "libaudio_capture.so", "libbackend_kit.so"}),
            (std::vector<std::string>{"libnetwork_status.so", "libQt6Network"}));

  engine.plugin<backend::BackendCore>();
  engine.plugin<plugins::AudioCapturePlugin>();
  engine.plugin<plugins::AudioPlaybackPlugin>();
  EXPECT_EQ(loadedOf({"libaudio_capture.so", "libaudio_playback.so", "libbackend_plugins.so", "libbackend_kit.so"}),
            (std::vector<std::string>{"libaudio_capture.so", "libaudio_playback.so", "libbackend_plugins.so",
                                      "libbackend_kit.so"}));
}

}  // namespace
}  // namespace zovra::host
