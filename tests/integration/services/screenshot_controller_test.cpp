/*
 * Drives the screenshot controller through one successful and one failing capture while a manually
 * advanced scheduler controls time. A ScreenProbe is bound in place of the screen capture plugin.
 * It forwards each capture to the plugin that was registered before it, and records the
 * controller's provider state at the moment each capture starts. For each row the test starts
 * takeScreenshot and checks that the flag is already set and that nothing is captured before 100
 * ms have elapsed. It then blocks on the task and checks the printed output, the state at capture
 * and the cleared flag. On success it also checks for a JPEG the size of the primary screen.
 */
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <gtest/gtest.h>

#include "app/services/screenshot_controller.h"
#include "app/services/ui_engine_provider.h"
#include "async/blocking_wait.h"
#include "async/loop.h"
#include "async/manual_scheduler.h"
#include "plugins/screen_capture/screen_capture_registration.h"
#include "state/container.h"
#include "support/fixture_engine.h"

namespace zovra::app {
namespace {

using namespace std::chrono_literals;
using plugins::ScreenCapturePlugin;

// Passes the capture on to the real screen capture and notes the controller's state at that
// moment; a test may make the capture fail.
class ScreenProbe final : public ScreenCapturePlugin {
 public:
  ScreenProbe(std::shared_ptr<ScreenCapturePlugin> real, std::function<bool()> state)
      : _real(std::move(real)), _state(std::move(state)) {}

  bool fail = false;
  std::vector<bool> statesAtCapture;

  QCoro::Task<std::optional<QByteArray>> captureScreen() override {
    // The state is recorded before the fail check, so failing captures are counted too.
    statesAtCapture.push_back(_state());
    if (fail) {
      // Yields one turn before throwing, so the error is raised after the coroutine has suspended
      // rather than on its first step.
      co_await async::nextTurn();
      throw plugins::ScreenCaptureError("The screen could not be read");
    }
    co_return co_await _real->captureScreen();
  }

 private:
  std::shared_ptr<ScreenCapturePlugin> _real;
  std::function<bool()> _state;
};

TEST(ScreenshotController, IsTakingFromBeforeTheWaitUntilTheCaptureEndsAndGivesTheDesktopAsJpeg) {
  auto clock = std::make_shared<async::ManualScheduler>();
  async::ScopedScheduler scope(clock);
  auto engine = test_support::startFixtureEngine(FIXTURE_APP_MODULE);
  auto* registrar = engine->pluginRegistrar(ScreenCapturePlugin::kPluginName);
  plugins::registerScreenCapturePlugin(*registrar);
  auto root = state::Container::create({uiEngineProvider.overrideWithValue(engine.get())});
  // The engine's plugin is read before the bind two statements below, so the probe forwards to the
  // registered capture and not to itself.
  auto probe = std::make_shared<ScreenProbe>(engine->plugin<ScreenCapturePlugin>(),
                                             [&] { return root->read(screenshotControllerProvider); });
  registrar->bind<ScreenCapturePlugin>(probe);

  // The provider reads false before any screenshot is requested.
  EXPECT_FALSE(root->read(screenshotControllerProvider));
  auto controller = root->notifier(screenshotControllerProvider);
  struct Row {
    const char* name;
    bool fail;
    std::string printed;
  };
  const std::vector<Row> rows{{"capture", false, ""},
                              {"failed capture", true, "Error taking screenshot: The screen could not be read\n"}};
  for (const auto& row : rows) {
    probe->fail = row.fail;
    probe->statesAtCapture.clear();
    // Captures stdout because a failed capture is reported by printing; the successful row expects
    // nothing printed.
    testing::internal::CaptureStdout();
    auto taking = controller->takeScreenshot();
    EXPECT_TRUE(root->read(screenshotControllerProvider)) << row.name;
    // At 99 ms the wait has not yet elapsed, so running pending work must not reach captureScreen.
    clock->advance(99ms);
    async::runPendingWork();
    EXPECT_TRUE(probe->statesAtCapture.empty()) << row.name << ": captured before the 100 ms wait";
    // This last 1 ms brings the clock to exactly 100 ms, which releases the capture.
    clock->advance(1ms);
    const std::optional<QByteArray> picture = async::blockingWait(std::move(taking));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), row.printed) << row.name;
    // Exactly one capture happened, and the controller still reported taking at that moment.
    EXPECT_EQ(probe->statesAtCapture, std::vector<bool>{true}) << row.name;
    EXPECT_FALSE(root->read(screenshotControllerProvider)) << row.name;
    if (row.fail) {
      EXPECT_EQ(picture, std::nullopt);
      continue;
    }
    ASSERT_TRUE(picture.has_value());
    // Decoding as JPG proves the format; a null image means the bytes were not a JPEG.
    const QImage image = QImage::fromData(*picture, "JPG");
    EXPECT_FALSE(image.isNull()) << "not a JPEG";
    EXPECT_EQ(image.size(), QGuiApplication::primaryScreen()->geometry().size());
  }
}

}  // namespace
}  // namespace zovra::app
