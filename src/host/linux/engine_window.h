#pragma once

#include <memory>

#include "engine/engine_project.h"
#include "engine/ui_view_controller.h"
#include "host/linux/host_window.h"

namespace zovra::host {

// The host window that runs the engine: creates engine and view with the window, registers
// the native plugins, embeds the view and shows itself once the first frame is drawn.
class EngineWindow : public HostWindow {
 public:
  explicit EngineWindow(ui::EngineProject project);
  ~EngineWindow() override;

  ui::UiViewController* viewController() const { return _viewController.get(); }

 protected:
  bool handleEvent(QEvent& event) override;
  bool onWindowCreated() override;
  void onWindowDestroy() override;

 private:
  ui::EngineProject _project;
  std::unique_ptr<ui::UiViewController> _viewController;
};

}  // namespace zovra::host
