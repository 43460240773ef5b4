/*
 * Builds the engine's property block from an EngineProject, then creates the engine and a view
 * controller sized to the window. It wraps the controller so that every accessor answers null or
 * nothing when creation has failed.
 */
#include "host/windows/engine_client.h"

namespace zovra::host {

UiViewController::UiViewController(int width, int height, const EngineProject& project) {
  // These are borrowed pointers into project's strings. Both they and this vector stay alive until
  // UiEngineCreate returns.
  std::vector<const char*> arguments;
  arguments.reserve(project.entryArguments.size());
  for (const std::string& argument : project.entryArguments) arguments.push_back(argument.c_str());

  UiEngineProperties properties{};
  properties.assets_path = project.assetsPath.c_str();
  properties.icu_data_path = project.icuDataPath.c_str();
  properties.app_library_path = project.appLibraryPath.c_str();
  properties.entry_point_name = project.entryPointName.c_str();
  properties.entry_argument_count = static_cast<int>(arguments.size());
  properties.entry_arguments = arguments.data();
  for (std::size_t i = 0; i < project.engineSettings.size(); ++i) {
    properties.engine_settings[i] = project.engineSettings[i];
  }

  UiEngineRef engine = UiEngineCreate(&properties);
  // Without an engine, _controller stays null, and every method below then falls back.
  if (!engine) return;
  _controller = UiViewControllerCreate(width, height, engine);
}

UiViewController::~UiViewController() {
  if (_controller) UiViewControllerDestroy(_controller);
}

UiEngineRef UiViewController::engine() const {
  return _controller ? UiViewControllerGetEngine(_controller) : nullptr;
}

UiViewRef UiViewController::view() const { return _controller ? UiViewControllerGetView(_controller) : nullptr; }

void UiViewController::ForceRedraw() {
  if (_controller) UiViewControllerForceRedraw(_controller);
}

std::optional<LRESULT> UiViewController::HandleTopLevelMessage(HWND window, UINT message, WPARAM wparam,
                                                               LPARAM lparam) {
  if (!_controller) return std::nullopt;
  const UiTopLevelMessage offered{window, message, wparam, lparam};
  LRESULT result = 0;
  // A false return means neither the engine nor a plugin took the message, so the caller's own
  // handling runs.
  if (!UiViewControllerHandleTopLevelMessage(_controller, &offered, &result)) return std::nullopt;
  return result;
}

}  // namespace zovra::host
