/*
 * Creates a message-only window whose messages go to a handler. The class is registered once per
 * process with the default procedure; after creation the object is stored in the window's user
 * data and windowProc is swapped in, which forwards each message and falls back to DefWindowProcW
 * when the handler is empty or answers false.
 */
#include "plugins/desktop_bridge/windows/message_window.h"

#include <string>

#include "plugins/desktop_bridge/desktop_bridge_error.h"

namespace zovra::desktop_bridge {
namespace {

constexpr const wchar_t* kClassName = L"ZOVRA_DESKTOP_BRIDGE_MESSAGES";

void registerClassOnce() {
  static const bool registered = [] {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kClassName;
    return RegisterClassW(&windowClass) != 0;
  }();
  (void)registered;
}

}  // namespace

MessageWindow::MessageWindow(Handler handler) : _handler(std::move(handler)) {
  registerClassOnce();
  _window =
      CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!_window) {
    throw DesktopBridgeError("Cannot receive hot keys or own the clipboard: no message window (error " +
                             std::to_string(GetLastError()) + ").");
  }
  // User data is set before the procedure is swapped, so windowProc finds its object; messages
  // sent during creation go to DefWindowProcW.
  SetWindowLongPtrW(_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrW(_window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&MessageWindow::windowProc));
}

MessageWindow::~MessageWindow() { DestroyWindow(_window); }

LRESULT CALLBACK MessageWindow::windowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* that = reinterpret_cast<MessageWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (that && that->_handler && that->_handler(message, wparam, lparam)) return 0;
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace zovra::desktop_bridge
