#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QWidget>
#include <gtest/gtest.h>

#include "async/blocking_wait.h"
#include "host/linux/engine_window.h"
#include "plugins/display_info/display_info_plugin.h"
#include "plugins/window_control/window_control_plugin.h"
#include "unit/window_control/x11_probe.h"

// Records every window event, and the completions the test adds, in the order they happen.
class EventLog final : public zovra::plugins::WindowListener {
 public:
  void onWindowClose() override { entries.emplace_back("close"); }
  void onWindowBlur() override { entries.emplace_back("blur"); }
  void onWindowMinimize() override { entries.emplace_back("minimize"); }
  void onWindowMaximize() override { entries.emplace_back("maximize"); }
  void onWindowMoved() override { entries.emplace_back("moved"); }
  void onWindowResized() override { entries.emplace_back("resized"); }

  std::vector<std::string> entries;

  // The entries without the focus losses, for checks where whether the window had the focus
  // depends on the window manager.
  std::vector<std::string> withoutBlur() const {
    std::vector<std::string> kept;
    for (const auto& entry : entries) {
      if (entry != "blur") kept.push_back(entry);
    }
    return kept;
  }
};

// The host's real engine window with the fixture application in it, shown on this test's X
// server, and the plugins the host registered for it.
class WindowFixture : public testing::Test {
 protected:
  static constexpr QRect kInitialGeometry{100, 100, 640, 480};

  void SetUp() override;
  void TearDown() override;

  QWidget* topLevel() const { return window->topLevel(); }
  X11Probe::Window xid() const { return topLevel()->winId(); }
  QRect serverGeometry() { return x.geometry(xid()); }

  template <typename T>
  T await(QCoro::Task<T> task) {
    return zovra::async::blockingWait(std::move(task), std::chrono::seconds(10));
  }
  // Awaits the call and notes "<name> done" in the event log when it completes.
  void awaitLogged(QCoro::Task<void> call, const std::string& name);
  // Spins the loop until the condition holds; false when it did not within the time.
  static bool eventually(const std::function<bool()>& condition, int milliseconds = 3000);
  // Spins the loop for a while, so that anything still on its way arrives.
  static void settle(int milliseconds = 400);

  X11Probe x;
  std::unique_ptr<zovra::host::EngineWindow> window;
  std::shared_ptr<zovra::plugins::WindowControlPlugin> control;
  std::shared_ptr<zovra::plugins::DisplayInfoPlugin> displays;
  std::shared_ptr<EventLog> log = std::make_shared<EventLog>();
};
