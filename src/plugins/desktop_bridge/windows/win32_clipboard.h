#pragma once

#include <memory>
#include <vector>

#include "plugins/desktop_bridge/clipboard_item.h"

namespace zovra::desktop_bridge {

class MessageWindow;

// The system clipboard as plain Unicode text (CF_UNICODETEXT), owned by this process's message
// window.
class Win32Clipboard {
 public:
  // Throws DesktopBridgeError when no message window can be created.
  Win32Clipboard();
  ~Win32Clipboard();
  Win32Clipboard(const Win32Clipboard&) = delete;
  Win32Clipboard& operator=(const Win32Clipboard&) = delete;

  // Replaces the clipboard's content with the one item's text; no items empty it. Throws
  // DesktopBridgeError, the clipboard keeping what it held, for more than one item, text that
  // is not UTF-8, or a clipboard another application keeps open.
  void write(const std::vector<ClipboardItem>& items);

 private:
  std::unique_ptr<MessageWindow> _window;
};

}  // namespace zovra::desktop_bridge
