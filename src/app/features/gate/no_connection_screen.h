#pragma once

#include <functional>
#include <memory>

#include <QCoro/QCoroTask>
#include <QWidget>

#include "plugins/display_info/display_info_plugin.h"
#include "plugins/window_control/window_control_plugin.h"
#include "state/container.h"

namespace zovra::app {

// What "Try Again" does where there is no state container: ask the relaunch component to
// restart the application. Start-up supplies it.
using Relaunch = std::function<QCoro::Task<void>()>;

// Says that the computer is offline, on a dark blue gradient, with "Try Again". Shown by the
// router on "/no-internet" (routed), where "Try Again" asks the connectivity monitor afresh
// and the router leaves the screen once the computer is online; and by start-up as the home of
// a minimal application without a state container (stand-alone), where "Try Again" restarts
// the application. Below 200 pixels of window height it is one line on the gradient; the
// whole window is a drag area and a double tap restores the large window.
class NoConnectionScreen final : public QWidget {
 public:
  static std::unique_ptr<NoConnectionScreen> routed(std::shared_ptr<state::Container> container);
  // Builds with no state container.
  static std::unique_ptr<NoConnectionScreen> standAlone(std::shared_ptr<plugins::WindowControlPlugin> window,
                                                        std::shared_ptr<plugins::DisplayInfoPlugin> displays,
                                                        Relaunch relaunch);

  NoConnectionScreen(std::shared_ptr<plugins::WindowControlPlugin> window,
                     std::shared_ptr<plugins::DisplayInfoPlugin> displays, std::function<void()> tryAgain,
                     QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::unique_ptr<QWidget> buildFull();
  std::unique_ptr<QWidget> buildCompact();

  std::shared_ptr<plugins::WindowControlPlugin> _window;
  std::shared_ptr<plugins::DisplayInfoPlugin> _displays;
  std::function<void()> _tryAgain;
};

}  // namespace zovra::app
