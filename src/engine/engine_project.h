#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zovra::ui {

// What the engine runs: where its assets and the application module are, which entry
// function to call and with what. Relative paths are taken from the executable's folder.
struct EngineProject {
  std::string assetsPath;
  std::string icuDataPath;
  std::string appLibraryPath;
  std::string entryPointName;  // empty: the default entry, "app_main"
  std::vector<std::string> entryArguments;
  std::array<std::int32_t, 4> engineSettings{};  // 0: the engine's defaults
};

}  // namespace zovra::ui
