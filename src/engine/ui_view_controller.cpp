#include "engine/ui_view_controller.h"

namespace zovra::ui {

UiViewController::UiViewController(QSize size, const EngineProject& project) : _engine(UiEngine::create(project)) {
  if (!_engine) return;
  _engine->run();
  _view = std::make_unique<UiView>(size);
  _engine->attachView(_view.get());
}

UiViewController::~UiViewController() {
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
