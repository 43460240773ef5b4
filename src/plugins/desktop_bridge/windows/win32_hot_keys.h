#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "plugins/desktop_bridge/hot_key.h"

namespace zovra::desktop_bridge {

class MessageWindow;

// System-wide hot keys through RegisterHotKey on a message-only window of this thread: while
// registered, the combination reaches no other application. Presses are handed to `onPress`
// from the thread's message loop.
class Win32HotKeys {
 public:
  using PressHandler = std::function<void(const HotKey&)>;

  // Throws DesktopBridgeError when no message window can be created.
  explicit Win32HotKeys(PressHandler onPress);
  ~Win32HotKeys();
  Win32HotKeys(const Win32HotKeys&) = delete;
  Win32HotKeys& operator=(const Win32HotKeys&) = delete;

  // Takes the combination for this application (a second grab of it does nothing): throws
  // HotKeyTakenError when another application holds it, DesktopBridgeError otherwise.
  void grab(const HotKey& hotKey);
  void ungrab(const HotKey& hotKey);

 private:
  struct Grab {
    int id;
    HotKey hotKey;
  };

  bool handleMessage(unsigned message, std::uintptr_t id);

  PressHandler _onPress;
  std::vector<Grab> _grabs;
  int _lastId = 0;
  std::unique_ptr<MessageWindow> _window;
};

}  // namespace zovra::desktop_bridge
