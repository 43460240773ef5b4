#pragma once

#include <cstdint>

#include "plugins/desktop_bridge/hot_key.h"

namespace zovra::desktop_bridge {

// One registration of a hot key; registering the same combination twice gives two handles.
struct HotKeyHandle {
  std::uint64_t id = 0;

  bool operator==(const HotKeyHandle&) const = default;
};

// The user pressed a registered combination (releases are not reported).
struct HotKeyPress {
  HotKeyHandle handle;
  HotKey hotKey;

  bool operator==(const HotKeyPress&) const = default;
};

}  // namespace zovra::desktop_bridge
