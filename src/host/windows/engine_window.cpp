#include "host/windows/engine_window.h"

#include <utility>

#include "host/windows/native_plugins.h"

namespace zovra::host {
namespace {

// The engine calls it once, after the next frame; the window stays hidden until then.
void ShowOnFirstFrame(void* window) { static_cast<EngineWindow*>(window)->ShowTopLevel(); }

}  // namespace

EngineWindow::EngineWindow(EngineProject project) : _project(std::move(project)) {}

EngineWindow::~EngineWindow() { _viewController.reset(); }

LRESULT EngineWindow::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (_viewController) {
    if (const auto handled = _viewController->HandleTopLevelMessage(window, message, wparam, lparam)) return *handled;
  }
  if (message == WM_FONTCHANGE && _viewController && _viewController->engine()) {
    UiEngineReloadSystemFonts(_viewController->engine());
  }
  return Win32Window::HandleMessage(window, message, wparam, lparam);
}

bool EngineWindow::OnWindowCreated() {
  if (!Win32Window::OnWindowCreated()) return false;
  const RECT frame = ClientArea();
  _viewController = std::make_unique<UiViewController>(frame.right - frame.left, frame.bottom - frame.top, _project);
  UiEngineRef engine = _viewController->engine();
  UiViewRef view = _viewController->view();
  if (!engine || !view) return false;
  RegisterNativePlugins(engine);
  EmbedChildWindow(UiViewGetWindowHandle(view));
  UiEngineSetNextFrameCallback(engine, ShowOnFirstFrame, this);
  _viewController->ForceRedraw();
  return true;
}

void EngineWindow::OnWindowDestroy() {
  // Cleared before deletion, so that messages raised while the engine ends find no controller.
  std::unique_ptr<UiViewController> controller = std::move(_viewController);
  controller.reset();
}

}  // namespace zovra::host
