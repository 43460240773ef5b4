#pragma once

#include <memory>
#include <stdexcept>

#include "engine/ui_engine.h"

namespace zovra::test_support {

// A running engine with no view, through which the application reaches the plugins a test binds.
inline std::shared_ptr<ui::UiEngine> startEngineWithoutView() {
  ui::EngineProject project;
  project.appLibraryPath = FIXTURE_APP_MODULE;
  project.entryArguments = {"--no-root-view"};
  auto engine = ui::UiEngine::create(project);
  if (!engine) throw std::runtime_error("the fixture application module did not load");
  engine->run();
  return engine;
}

}  // namespace zovra::test_support
