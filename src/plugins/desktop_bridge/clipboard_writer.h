#pragma once

#include <vector>

#include "plugins/desktop_bridge/clipboard_item.h"

namespace zovra::desktop_bridge {

// Puts the items on the system clipboard through the application's own clipboard, which
// answers other applications from the loop. Throws DesktopBridgeError and leaves the
// clipboard as it was when the items cannot be written.
void writeClipboardItems(const std::vector<ClipboardItem>& items);

}  // namespace zovra::desktop_bridge
