/*
 * Ties the engine's life to the top-level window. The controller is made in onWindowCreated once
 * the native window exists, sized to its client area, and released in onWindowDestroy or the
 * destructor. Events go first to the engine's plugins, then trigger a font reload, then reach the
 * base handler.
 */
#include "host/linux/engine_window.h"

#include <utility>

#include <QEvent>

#include "host/native_plugins.h"

namespace zovra::host {

EngineWindow::EngineWindow(ui::EngineProject project) : _project(std::move(project)) {}

EngineWindow::~EngineWindow() { _viewController.reset(); }

bool EngineWindow::handleEvent(QEvent& event) {
  if (_viewController && topLevel() && _viewController->handleTopLevelEvent(*topLevel(), event)) return true;
  if (event.type() == QEvent::ApplicationFontChange && _viewController && _viewController->engine()) {
    _viewController->engine()->reloadSystemFonts();
  }
  return HostWindow::handleEvent(event);
}

bool EngineWindow::onWindowCreated() {
  if (!HostWindow::onWindowCreated()) return false;
  _viewController = std::make_unique<ui::UiViewController>(clientArea().size(), _project);
  ui::UiEngine* engine = _viewController->engine();
  ui::UiView* view = _viewController->view();
  // Returning false makes createTopLevel fail, so main ends with exit code 1.
  if (!engine || !view) return false;
  registerNativePlugins(*engine);
  embedChildWindow(view->childWindow());
  // Until this callback runs the window stays hidden, so it is never seen empty.
  engine->setNextFrameCallback([this] { showTopLevel(); });
  _viewController->forceRedraw();
  return true;
}

void EngineWindow::onWindowDestroy() {
  // Cleared before deletion so that events raised while the engine ends find no controller.
  std::unique_ptr<ui::UiViewController> controller = std::move(_viewController);
  controller.reset();
}

}  // namespace zovra::host
