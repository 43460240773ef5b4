/*
 * Manages one top-level window per Win32Window over a window class shared by all of them.
 * CreateTopLevel registers the class on demand, scales the geometry to the monitor's DPI and
 * passes the object through creation. HostWindowProc stores the object in the window's user data
 * and forwards every later message to the virtual HandleMessage. The class is unregistered once no
 * object is left.
 */
#include "host/windows/win32_window.h"

#include <dwmapi.h>

#include <utility>

#include "engine/ui_engine_embedding.h"
#include "host/windows/resources/resource_ids.h"

namespace zovra::host {
namespace {

// Counts objects, not open windows. It is raised in the constructor and lowered in the destructor
// before DestroyTopLevel, so only the last object's destruction sees zero.
int liveWindowCount = 0;

// Whether kHostWindowClassName is registered; the class outlives any one window and is given
// back once no Win32Window is left.
struct WindowClassState {
  bool registered = false;

  static WindowClassState& Instance() {
    static WindowClassState state;
    return state;
  }
};

// Older headers lack it; Windows 10 20H1 and later know the attribute by this number.
constexpr DWORD kUseImmersiveDarkMode = 20;

// Truncates: an origin of 10 at a factor of 1.25 gives 12, and a width of 1280 at 1.5 gives 1920.
int Scale(LONG logical, double factor) { return static_cast<int>(logical * factor); }

void RegisterHostWindowClass() {
  WNDCLASSW windowClass{};
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = Win32Window::HostWindowProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.hIcon = LoadIconW(windowClass.hInstance, MAKEINTRESOURCEW(IDI_APP_ICON));
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.lpszClassName = kHostWindowClassName;
  if (RegisterClassW(&windowClass)) WindowClassState::Instance().registered = true;
}

// Lets the system scale the title bar and borders with the DPI where it offers that (Windows
// 10 1607 and later; PerMonitorV2 does it by itself).
void EnableNonClientDpiScalingIfAvailable(HWND window) {
  HMODULE user32 = LoadLibraryA("User32.dll");
  if (!user32) return;
  using EnableNonClientDpiScaling = BOOL(WINAPI*)(HWND);
  // Through void(*)(void), the one function pointer type GCC lets any other be cast from.
  if (auto enable = reinterpret_cast<EnableNonClientDpiScaling>(
          reinterpret_cast<void (*)()>(GetProcAddress(user32, "EnableNonClientDpiScaling")))) {
    enable(window);
  }
  FreeLibrary(user32);
}

}  // namespace

Win32Window::Win32Window() { ++liveWindowCount; }

Win32Window::~Win32Window() {
  --liveWindowCount;
  DestroyTopLevel();
}

int Win32Window::LiveWindowCount() { return liveWindowCount; }

bool Win32Window::CreateTopLevel(const std::wstring& title, POINT origin, SIZE size) {
  DestroyTopLevel();
  if (!WindowClassState::Instance().registered) RegisterHostWindowClass();

  HMONITOR monitor = MonitorFromPoint(origin, MONITOR_DEFAULTTONEAREST);
  // A 96 DPI monitor gives a factor of 1; a 144 DPI monitor gives 1.5.
  const double scale = UiGetMonitorDpi(monitor) / 96.0;
  // The style has no WS_VISIBLE, so the window stays hidden. this is passed as the creation
  // parameter that HostWindowProc picks up at WM_NCCREATE.
  HWND window = CreateWindowExW(0, kHostWindowClassName, title.c_str(), WS_OVERLAPPEDWINDOW, Scale(origin.x, scale),
                                Scale(origin.y, scale), Scale(size.cx, scale), Scale(size.cy, scale), nullptr, nullptr,
                                GetModuleHandleW(nullptr), this);
  if (!window) return false;
  ApplyThemeToTitleBar(window);
  return OnWindowCreated();
}

bool Win32Window::ShowTopLevel() { return ShowWindow(_window, SW_SHOWNORMAL) != 0; }

void Win32Window::DestroyTopLevel() {
  // Runs first, so a subclass can release what lives in the window while the window still exists.
  // During ~Win32Window only the base's empty version runs.
  OnWindowDestroy();
  // Cleared before DestroyWindow, so the WM_DESTROY it sends, which calls back here, finds no
  // window to destroy again.
  if (HWND window = std::exchange(_window, nullptr)) {
    _child = nullptr;
    DestroyWindow(window);
  }
  if (liveWindowCount == 0) {
    UnregisterClassW(kHostWindowClassName, nullptr);
    WindowClassState::Instance().registered = false;
  }
}

void Win32Window::EmbedChildWindow(HWND child) {
  _child = child;
  SetParent(child, _window);
  const RECT frame = ClientArea();
  MoveWindow(child, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top, TRUE);
  SetFocus(child);
}

RECT Win32Window::ClientArea() const {
  RECT frame{};
  if (_window) GetClientRect(_window, &frame);
  return frame;
}

void Win32Window::SetQuitWhenClosed(bool quitWhenClosed) { _quitWhenClosed = quitWhenClosed; }

LRESULT CALLBACK Win32Window::HostWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // This is the first message that carries the creation parameter; from here on the window maps
  // back to its object.
  if (message == WM_NCCREATE) {
    auto* creation = reinterpret_cast<CREATESTRUCTW*>(lparam);
    auto* that = static_cast<Win32Window*>(creation->lpCreateParams);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(that));
    EnableNonClientDpiScalingIfAvailable(window);
    // Set now so that HandleMessage sees the handle for the rest of CreateWindowExW.
    that->_window = window;
    return DefWindowProcW(window, message, wparam, lparam);
  }
  if (auto* that = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(window, GWLP_USERDATA))) {
    return that->HandleMessage(window, message, wparam, lparam);
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

LRESULT Win32Window::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_DESTROY:
      _window = nullptr;
      _child = nullptr;
      // The window is already being destroyed, so only the subclass cleanup and the class
      // bookkeeping remain.
      DestroyTopLevel();
      if (_quitWhenClosed) PostQuitMessage(0);
      return 0;
    case WM_DPICHANGED: {
      // lparam holds the system's suggested rectangle for the new DPI; applying it keeps the
      // window's logical size.
      const auto* suggested = reinterpret_cast<const RECT*>(lparam);
      SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                   suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_SIZE:
      if (_child) {
        const RECT frame = ClientArea();
        MoveWindow(_child, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top, TRUE);
      }
      return 0;
    case WM_ACTIVATE:
      // Keeps keyboard input going to the embedded view whenever the window is activated.
      if (_child) SetFocus(_child);
      return 0;
    case WM_DWMCOLORIZATIONCOLORCHANGED:
      ApplyThemeToTitleBar(window);
      return 0;
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

bool Win32Window::OnWindowCreated() { return true; }

void Win32Window::OnWindowDestroy() {}

void ApplyThemeToTitleBar(HWND window) {
  DWORD lightTheme = 0;
  DWORD size = sizeof(lightTheme);
  if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                   L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &lightTheme, &size) != ERROR_SUCCESS) {
    return;
  }
  const BOOL dark = lightTheme == 0 ? TRUE : FALSE;
  DwmSetWindowAttribute(window, kUseImmersiveDarkMode, &dark, sizeof(dark));
}

}  // namespace zovra::host
