#pragma once

#include <string>

namespace zovra::desktop_bridge {

// One clipboard item with a single plain-text representation, in UTF-8.
struct ClipboardItem {
  std::string text;

  bool operator==(const ClipboardItem&) const = default;
};

}  // namespace zovra::desktop_bridge
