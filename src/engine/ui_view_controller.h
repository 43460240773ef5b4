#pragma once

#include <memory>

#include <QSize>

#include "engine/engine_project.h"
#include "engine/ui_engine.h"
#include "engine/ui_view.h"

namespace zovra::ui {

// Creates and starts the engine for a project and owns the view it draws into. When the
// engine cannot be created, there is neither engine nor view.
class UiViewController {
 public:
  UiViewController(QSize size, const EngineProject& project);
  // Starts an engine created beforehand (null: neither engine nor view).
  UiViewController(QSize size, std::shared_ptr<UiEngine> engine);
  ~UiViewController();
  UiViewController(const UiViewController&) = delete;
  UiViewController& operator=(const UiViewController&) = delete;

  UiEngine* engine() const { return _engine.get(); }
  UiView* view() const { return _view.get(); }

  void forceRedraw();
  // Offers a top-level window event to the engine's plugins; true when one consumed it.
  bool handleTopLevelEvent(QWidget& window, QEvent& event);

 private:
  std::shared_ptr<UiEngine> _engine;
  std::unique_ptr<UiView> _view;
};

}  // namespace zovra::ui
