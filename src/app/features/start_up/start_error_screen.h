#pragma once

#include <functional>
#include <memory>

#include <QString>
#include <QWidget>

#include "plugins/display_info/display_info_plugin.h"
#include "plugins/window_control/window_control_plugin.h"

namespace zovra::app {

// The whole application when it cannot run: "Zovra could not start", the reason below it, and
// "Try Again", which restarts it. Shown in place of every other view when the configuration or
// the backend cannot be set up, and when errors keep restarting it. Built without a state
// container. The window becomes the large one, centred on the display under the pointer, unless
// it has that size already, and it stops staying on top.
class StartErrorScreen final : public QWidget {
 public:
  static constexpr const char* kTitle = "Zovra could not start";

  StartErrorScreen(const QString& reason, std::function<void()> tryAgain,
                   std::shared_ptr<plugins::WindowControlPlugin> window,
                   std::shared_ptr<plugins::DisplayInfoPlugin> displays, QWidget* parent = nullptr);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  std::shared_ptr<plugins::WindowControlPlugin> _window;
  std::shared_ptr<plugins::DisplayInfoPlugin> _displays;
  bool _shown = false;
};

}  // namespace zovra::app
