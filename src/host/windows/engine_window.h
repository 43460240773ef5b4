#pragma once

#include <memory>

#include "host/windows/engine_client.h"
#include "host/windows/win32_window.h"

namespace zovra::host {

// The host window that runs the engine: creates engine and view with the window, registers the
// native plugins, embeds the view, and shows itself once the engine has drawn its first frame.
// Every message is offered to the engine and its plugins before the window handles it.
class EngineWindow : public Win32Window {
 public:
  explicit EngineWindow(EngineProject project);
  ~EngineWindow() override;

  UiViewController* ViewController() const { return _viewController.get(); }

 protected:
  LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;
  bool OnWindowCreated() override;
  void OnWindowDestroy() override;

 private:
  EngineProject _project;
  std::unique_ptr<UiViewController> _viewController;
};

}  // namespace zovra::host
