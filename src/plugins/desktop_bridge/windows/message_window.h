#pragma once

#include <windows.h>

#include <functional>

namespace zovra::desktop_bridge {

// A message-only window on the creating thread: the target of hot-key messages and the owner
// of what this process puts on the clipboard. Its messages arrive through the thread's message
// loop.
class MessageWindow {
 public:
  // Answers true when it handled the message.
  using Handler = std::function<bool(UINT message, WPARAM wparam, LPARAM lparam)>;

  // Throws DesktopBridgeError when the window cannot be created.
  explicit MessageWindow(Handler handler);
  ~MessageWindow();
  MessageWindow(const MessageWindow&) = delete;
  MessageWindow& operator=(const MessageWindow&) = delete;

  HWND handle() const { return _window; }

 private:
  static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

  Handler _handler;
  HWND _window = nullptr;
};

}  // namespace zovra::desktop_bridge
