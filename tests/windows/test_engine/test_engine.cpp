// A stand-in for the engine's Windows build, which needs Qt for Windows: it implements the
// embedding interface with a plain child window that "draws" a frame when asked, and writes
// what the host did to it into a report.
#include <windows.h>
#include <shellscalingapi.h>

#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/ui_engine_embedding.h"
#include "support/text.h"
#include "test_engine/test_engine_probe.h"

namespace {

// Posted by UiViewControllerForceRedraw to the view and handled in viewProc, so a frame is drawn
// only once the message loop dispatches it.
constexpr UINT kDrawFrame = WM_APP + 1;
constexpr UINT_PTR kFrameTimer = 1;
constexpr const wchar_t* kViewClassName = L"TEST_ENGINE_VIEW";

// Filled by readOptions from ZOVRA_TEST_ENGINE when an engine is created. claimed holds the
// message numbers that UiViewControllerHandleTopLevelMessage reports as handled.
struct Options {
  bool refuseEngine = false;
  bool noView = false;
  bool noFrame = false;
  bool failWindow = false;
  int frameDelay = 0;
  std::vector<UINT> claimed;
};

// A missing variable gives an empty string. So does a value of 1024 characters or more, because
// the call then returns the size it needs, which is at least the buffer size.
std::string environment(const char* name) {
  char value[1024];
  const DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
  return length > 0 && length < sizeof value ? std::string(value, length) : std::string();
}

// Options are split at commas and unknown ones are ignored. "no-frame,frame-delay=250,claim=274"
// sets noFrame, frameDelay 250 (the text after the 12 characters of "frame-delay=") and claims
// message 274.
Options readOptions() {
  Options options;
  std::stringstream list(environment("ZOVRA_TEST_ENGINE"));
  std::string option;
  while (std::getline(list, option, ',')) {
    if (option == "refuse-engine") options.refuseEngine = true;
    if (option == "no-view") options.noView = true;
    if (option == "no-frame") options.noFrame = true;
    if (option == "fail-window") options.failWindow = true;
    if (option.rfind("frame-delay=", 0) == 0) options.frameDelay = std::stoi(option.substr(12));
    if (option.rfind("claim=", 0) == 0) options.claimed.push_back(static_cast<UINT>(std::stoul(option.substr(6))));
  }
  return options;
}

// Process-wide, shared by all engines: report keeps every recorded line and offered counts offers
// per message number. TestEngineResetReport clears both.
std::string report;
std::map<UINT, int> offered;

// The file is opened and closed for each line, so every line is already in the file even if the
// process is ended before exiting normally.
void record(const std::string& line) {
  report += line + "\n";
  const std::string file = environment("ZOVRA_TEST_ENGINE_REPORT");
  if (file.empty()) return;
  if (FILE* out = std::fopen(file.c_str(), "ab")) {
    std::fputs((line + "\n").c_str(), out);
    std::fclose(out);
  }
}

std::string narrowPath(const wchar_t* path) { return zovra::windows_test::narrow(path ? path : L""); }

// Non-null only between UiGetMonitorDpi installing the fail-window hook and the hook refusing one
// window.
HHOOK refusingHook = nullptr;

// On HCBT_CREATEWND a nonzero result makes the window creation fail. The hook removes itself and
// clears refusingHook first, so exactly one window is refused.
LRESULT CALLBACK refuseNextWindow(int code, WPARAM wparam, LPARAM lparam) {
  if (code == HCBT_CREATEWND) {
    UnhookWindowsHookEx(std::exchange(refusingHook, nullptr));
    return 1;
  }
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

}  // namespace

struct UiPluginRegistrarState {
  std::string name;
};

// What UiEngineRef points to here. running is set only by UiViewControllerCreate, and
// frameCallback holds at most one pending callback.
struct UiEngineState {
  Options options;
  bool running = false;
  std::vector<std::unique_ptr<UiPluginRegistrarState>> registrars;
  UiFrameCallback frameCallback = nullptr;
  void* frameUserData = nullptr;
};

struct UiViewState {
  HWND window = nullptr;
};

struct UiViewControllerState {
  // The controller owns its engine, so deleting the controller also deletes the engine.
  std::unique_ptr<UiEngineState> engine;
  std::unique_ptr<UiViewState> view;
};

namespace {

// embedded is 1 only when the view's parent is its root window and the view is not that root. This
// holds once the host has put the view under its top-level window.
void drawFrame(HWND view, UiEngineState& engine) {
  HWND topLevel = GetAncestor(view, GA_ROOT);
  RECT viewArea{};
  RECT clientArea{};
  RECT windowArea{};
  GetClientRect(view, &viewArea);
  GetClientRect(topLevel, &clientArea);
  GetWindowRect(topLevel, &windowArea);
  std::ostringstream line;
  line << "frame embedded=" << (GetParent(view) == topLevel && topLevel != view ? 1 : 0)
       << " view=" << viewArea.right << "x" << viewArea.bottom << " client=" << clientArea.right << "x"
       << clientArea.bottom << " visible-before=" << (IsWindowVisible(topLevel) ? 1 : 0) << " window=" << windowArea.left
       << "," << windowArea.top << " " << windowArea.right - windowArea.left << "x"
       << windowArea.bottom - windowArea.top;
  record(line.str());
  // The callback is cleared before it runs, so each set callback runs for one frame only, and it
  // may set a new one for the next frame.
  if (UiFrameCallback callback = std::exchange(engine.frameCallback, nullptr)) {
    callback(engine.frameUserData);
    record(std::string("frame callback done visible=") + (IsWindowVisible(topLevel) ? "1" : "0"));
  }
}

LRESULT CALLBACK viewProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // The engine pointer is stored only after CreateWindowExW returns. Messages sent during creation
  // therefore see null and go to DefWindowProcW.
  auto* engine = reinterpret_cast<UiEngineState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (engine && message == kDrawFrame) {
    // With frame-delay the frame is drawn when kFrameTimer fires; the timer is killed there, so
    // each request draws once.
    if (engine->options.frameDelay > 0) {
      SetTimer(window, kFrameTimer, static_cast<UINT>(engine->options.frameDelay), nullptr);
    } else {
      drawFrame(window, *engine);
    }
    return 0;
  }
  if (engine && message == WM_TIMER && wparam == kFrameTimer) {
    KillTimer(window, kFrameTimer);
    drawFrame(window, *engine);
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

HWND createView(int width, int height, UiEngineState& engine) {
  // The static initializer registers the class on the first call only.
  static const bool registered = [] {
    WNDCLASSW viewClass{};
    viewClass.lpfnWndProc = viewProc;
    viewClass.hInstance = GetModuleHandleW(nullptr);
    viewClass.lpszClassName = kViewClassName;
    return RegisterClassW(&viewClass) != 0;
  }();
  (void)registered;
  // HWND_MESSAGE makes the view message-only until the host gives it another parent.
  HWND view = CreateWindowExW(0, kViewClassName, L"", WS_CHILD | WS_VISIBLE, 0, 0, width, height, HWND_MESSAGE,
                              nullptr, GetModuleHandleW(nullptr), nullptr);
  if (view) SetWindowLongPtrW(view, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&engine));
  return view;
}

}  // namespace

extern "C" {

UiEngineRef UiEngineCreate(const UiEngineProperties* properties) {
  Options options = readOptions();
  std::ostringstream line;
  // Recorded before the refuse-engine check, so the report shows the create call even when null is
  // returned. Each entry argument is recorded as hex.
  line << "create assets=" << narrowPath(properties->assets_path) << " icu=" << narrowPath(properties->icu_data_path)
       << " app=" << narrowPath(properties->app_library_path) << " entry=" << properties->entry_point_name << " args=[";
  for (int i = 0; i < properties->entry_argument_count; ++i) {
    line << (i ? "," : "") << zovra::windows_test::hexOf(properties->entry_arguments[i]);
  }
  line << "] settings=" << properties->engine_settings[0] << "," << properties->engine_settings[1] << ","
       << properties->engine_settings[2] << "," << properties->engine_settings[3];
  record(line.str());
  if (options.refuseEngine) return nullptr;
  auto engine = std::make_unique<UiEngineState>();
  engine->options = std::move(options);
  return engine.release();
}

void UiEngineDestroy(UiEngineRef engine) { delete engine; }

UiViewControllerRef UiViewControllerCreate(int width, int height, UiEngineRef engine) {
  auto controller = std::make_unique<UiViewControllerState>();
  // The engine is adopted before the null check. On a null engine the unique_ptr frees the fresh
  // controller, and null is returned.
  controller->engine.reset(engine);
  if (!engine) return nullptr;
  engine->running = true;
  record("controller " + std::to_string(width) + "x" + std::to_string(height));
  // With no-view the controller has an engine but a null view, which UiViewControllerGetView
  // returns.
  if (!engine->options.noView) {
    controller->view = std::make_unique<UiViewState>();
    controller->view->window = createView(width, height, *engine);
  }
  return controller.release();
}

void UiViewControllerDestroy(UiViewControllerRef controller) {
  if (!controller) return;
  // The host may already have destroyed the view along with its parent, so it is destroyed here
  // only if it is still a window.
  if (controller->view && IsWindow(controller->view->window)) DestroyWindow(controller->view->window);
  delete controller;
  record("destroyed");
}

UiEngineRef UiViewControllerGetEngine(UiViewControllerRef controller) { return controller->engine.get(); }

UiViewRef UiViewControllerGetView(UiViewControllerRef controller) { return controller->view.get(); }

void UiViewControllerForceRedraw(UiViewControllerRef controller) {
  // With no view or no-frame, nothing is posted, so a frame callback set on the engine never runs.
  if (!controller->view || controller->engine->options.noFrame) return;
  PostMessageW(controller->view->window, kDrawFrame, 0, 0);
}

bool UiViewControllerHandleTopLevelMessage(UiViewControllerRef controller, const UiTopLevelMessage* message,
                                           UiMessageResult* result) {
  // Every offer is counted, claimed or not. A claimed message gets result 0 and true; any other
  // gets false with result left untouched.
  ++offered[message->message];
  for (UINT claimed : controller->engine->options.claimed) {
    if (claimed == message->message) {
      *result = 0;
      return true;
    }
  }
  return false;
}

UiNativeWindow UiViewGetWindowHandle(UiViewRef view) { return view->window; }

void UiEngineSetNextFrameCallback(UiEngineRef engine, UiFrameCallback callback, void* user_data) {
  engine->frameCallback = callback;
  engine->frameUserData = user_data;
}

void UiEngineReloadSystemFonts(UiEngineRef) { record("fonts reloaded"); }

// Only an engine that a controller was made for counts as running. Asking twice for one name gives
// the same registrar, so the report shows the same name for both.
PluginRegistrarHandle UiEngineGetPluginRegistrar(UiEngineRef engine, const char* plugin_name) {
  if (!engine || !engine->running) {
    std::fputs("Cannot get plugin registrar on an engine that isn't running; call Run first.\n", stderr);
    return nullptr;
  }
  record(std::string("registrar ") + plugin_name);
  for (const auto& registrar : engine->registrars) {
    if (registrar->name == plugin_name) return registrar.get();
  }
  engine->registrars.push_back(std::make_unique<UiPluginRegistrarState>(UiPluginRegistrarState{plugin_name}));
  return engine->registrars.back().get();
}

int UiGetMonitorDpi(UiNativeMonitor monitor) {
  UINT dpiX = 96;
  UINT dpiY = 96;
  // A failed query reports 96.
  if (FAILED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpiX, &dpiY))) dpiX = 96;
  record("dpi " + std::to_string(dpiX));
  // Options are read from the environment again here rather than from an engine. The hook is
  // installed only if none is pending, so one window on this thread is refused.
  if (readOptions().failWindow && !refusingHook) {
    refusingHook = SetWindowsHookExW(WH_CBT, refuseNextWindow, nullptr, GetCurrentThreadId());
  }
  return static_cast<int>(dpiX);
}

void UiResyncOutputStreams(void) { record("resync"); }

// The pointer stays valid only until the next recorded line or reset changes the string.
const char* TestEngineReport(void) { return report.c_str(); }

void TestEngineResetReport(void) {
  report.clear();
  offered.clear();
}

void TestEngineRecord(const char* line) { record(line); }

// A message that was never offered counts 0.
int TestEngineOfferedCount(UINT message) {
  auto found = offered.find(message);
  return found == offered.end() ? 0 : found->second;
}

const char* TestEngineRegistrarName(PluginRegistrarHandle registrar) {
  return registrar ? registrar->name.c_str() : "(null)";
}

}  // extern "C"
