#pragma once

#include <functional>
#include <memory>

#include "plugins/desktop_bridge/hot_key.h"

namespace zovra::desktop_bridge {

// Passive key grabs on the root window through a connection of their own: the X server then
// sends the grabbed combinations to this connection only, never to the focused window.
// Lives on the loop; presses are handed to `onPress` from the loop.
class X11HotKeys {
 public:
  using PressHandler = std::function<void(const HotKey&)>;

  // Connects to the X server; throws DesktopBridgeError when none answers.
  explicit X11HotKeys(PressHandler onPress);
  ~X11HotKeys();
  X11HotKeys(const X11HotKeys&) = delete;
  X11HotKeys& operator=(const X11HotKeys&) = delete;

  // Grabs the combination with every state of Num Lock and Caps Lock, or none of them: throws
  // HotKeyTakenError when another client holds any of those, DesktopBridgeError otherwise.
  void grab(const HotKey& hotKey);
  void ungrab(const HotKey& hotKey);

 private:
  class Connection;
  std::unique_ptr<Connection> _connection;
};

}  // namespace zovra::desktop_bridge
