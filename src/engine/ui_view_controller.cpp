/*
 * Starts an engine and gives it a view sized for the host; teardown reverses the order, releasing
 * the view before the engine.
 */
#include "engine/ui_view_controller.h"

namespace zovra::ui {

UiViewController::UiViewController(QSize size, const EngineProject& project)
    : UiViewController(size, UiEngine::create(project)) {}

UiViewController::UiViewController(QSize size, std::shared_ptr<UiEngine> engine) : _engine(std::move(engine)) {
  if (!_engine) return;
  _engine->run();
  _view = std::make_unique<UiView>(size);
  _engine->attachView(_view.get());
}

UiViewController::~UiViewController() {
  // Detached first so the engine never keeps a pointer to the view freed on the next line.
  if (_engine) _engine->attachView(nullptr);
  _view.reset();
  _engine.reset();
}

void UiViewController::forceRedraw() {
  if (_engine) _engine->scheduleFrame();
}

bool UiViewController::handleTopLevelEvent(QWidget& window, QEvent& event) {
  return _engine && _engine->offerTopLevelEvent(window, event);
}

}  // namespace zovra::ui
