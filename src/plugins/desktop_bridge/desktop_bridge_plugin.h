#pragma once

#include <vector>

#include <QCoro/QCoroTask>

#include "async/stream.h"
#include "plugins/desktop_bridge/clipboard_item.h"
#include "plugins/desktop_bridge/desktop_bridge_error.h"
#include "plugins/desktop_bridge/hot_key.h"
#include "plugins/desktop_bridge/hot_key_press.h"

namespace zovra::desktop_bridge {

// System-wide hot keys and the clipboard, used while another application has the focus.
// Every call completes on a later turn of the loop; presses arrive on the loop.
class DesktopBridgePlugin {
 public:
  static constexpr const char* kPluginName = "DesktopBridgePlugin";
  virtual ~DesktopBridgePlugin() = default;

  // Takes the combination for this application, whatever Num Lock and Caps Lock are; while
  // registered, its presses reach no other application. Throws HotKeyTakenError when another
  // application holds it, DesktopBridgeError when it cannot be registered at all.
  virtual QCoro::Task<HotKeyHandle> registerHotKey(HotKey hotKey) = 0;

  // Ends one registration; the combination is given back once no registration holds it.
  // Releasing a handle twice does nothing.
  virtual QCoro::Task<void> releaseHotKey(HotKeyHandle handle) = 0;

  // A press of any registered combination, once per registration that holds it.
  virtual async::Stream<HotKeyPress> hotKeyPresses() const = 0;

  // Replaces the clipboard's content; this application keeps serving it to the others until
  // the next write or its end. No items empty the clipboard. Throws DesktopBridgeError when
  // the items cannot be written; the clipboard then keeps what it held.
  virtual QCoro::Task<void> writeClipboard(std::vector<ClipboardItem> items) = 0;
};

}  // namespace zovra::desktop_bridge
