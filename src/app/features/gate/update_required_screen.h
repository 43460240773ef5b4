#pragma once

#include <memory>

#include <QWidget>

#include "plugins/display_info/display_info_plugin.h"
#include "plugins/window_control/window_control_plugin.h"

namespace zovra::app {

// The whole application of an installed copy that must be updated: "Update required!" in the
// middle, no buttons (the installed copy's update checker does the update). Built with no
// state container. Each time it is built or shown it asks the window to stop staying on top;
// the whole window is a drag area, and a double tap gives a 700 x 500 window, centred.
class UpdateRequiredScreen final : public QWidget {
 public:
  UpdateRequiredScreen(std::shared_ptr<plugins::WindowControlPlugin> window,
                       std::shared_ptr<plugins::DisplayInfoPlugin> displays, QWidget* parent = nullptr);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void leaveTop();

  std::shared_ptr<plugins::WindowControlPlugin> _window;
};

}  // namespace zovra::app
