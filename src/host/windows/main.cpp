#include <windows.h>
#include <objbase.h>

#include <memory>

#include "host/windows/command_line.h"
#include "host/windows/debug_console.h"
#include "host/windows/engine_window.h"

namespace {

// The engine's files and the application module lie in the "data" folder beside the executable.
zovra::host::EngineProject DataFolderProject() {
  zovra::host::EngineProject project;
  project.assetsPath = L"data\\engine_assets";
  project.icuDataPath = L"data\\icudtl.dat";
  project.appLibraryPath = L"data\\app.so";
  return project;
}

}  // namespace

int APIENTRY wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int) {
  // Started from a console, the output goes there; under a debugger, to a console of its own.
  if (!AttachConsole(ATTACH_PARENT_PROCESS) && IsDebuggerPresent()) zovra::host::OpenDebugConsole();

  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

  zovra::host::EngineProject project = DataFolderProject();
  project.entryArguments = zovra::host::ReadCommandLineArguments();

  auto window = std::make_unique<zovra::host::EngineWindow>(std::move(project));
  if (!window->CreateTopLevel(L"zovra", POINT{10, 10}, SIZE{1280, 720})) {
    window.reset();
    return 1;
  }
  window->SetQuitWhenClosed(true);

  // No window filter: plugins receive messages on windows of their own on this thread.
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }

  CoUninitialize();
  window.reset();
  return 0;
}
