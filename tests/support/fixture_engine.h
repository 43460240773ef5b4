#pragma once

#include <memory>
#include <stdexcept>

#include "engine/ui_engine.h"

namespace zovra::test_support {

// A running engine on the fixture application module that sets no root view, for tests that
// need only the engine's plugins. Throws when the module does not load.
inline std::shared_ptr<ui::UiEngine> startFixtureEngine(const char* appModule) {
  ui::EngineProject project;
  project.appLibraryPath = appModule;
  project.entryArguments = {"--no-root-view"};
  auto engine = ui::UiEngine::create(project);
  if (!engine) throw std::runtime_error("the fixture application module did not load");
  engine->run();
  return engine;
}

}  // namespace zovra::test_support
