#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/ui_engine_embedding.h"

namespace zovra::host {

// What the engine runs: its assets, its ICU data and the application module (relative paths
// are taken from the executable's folder), the entry function and its arguments.
struct EngineProject {
  std::wstring assetsPath;
  std::wstring icuDataPath;
  std::wstring appLibraryPath;
  std::string entryPointName;  // empty: the application's default entry
  std::vector<std::string> entryArguments;
  std::array<std::int32_t, 4> engineSettings{};  // 0: the engine's defaults
};

// Creates and starts the engine for a project and owns its view; ending it ends both. When
// creation fails there is no engine, no view, or neither.
class UiViewController {
 public:
  UiViewController(int width, int height, const EngineProject& project);
  ~UiViewController();
  UiViewController(const UiViewController&) = delete;
  UiViewController& operator=(const UiViewController&) = delete;

  UiEngineRef engine() const;
  UiViewRef view() const;

  void ForceRedraw();
  // The answer of the engine or one of its plugins, or none when neither handled the message.
  std::optional<LRESULT> HandleTopLevelMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

 private:
  UiViewControllerRef _controller = nullptr;
};

}  // namespace zovra::host
